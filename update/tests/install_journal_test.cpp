// The install journal: written, appended, cut short and read back.
#include "install_journal.h"
#include "signing.h"

#include <ck_test/test_env.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using update::JournalEntry;

// Every test starts with a fresh client folder that holds only an UpdateService subfolder, and
// with a three-file journal in memory. Nothing reaches the disk until a test calls Begin or writes
// File() by hand.
class InstallJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = ck_test::MakeTempDir("client");
    mkdir((host_ + "/UpdateService").c_str(), 0755);
    // The update functions get the client folder as a Windows path with its closing backslash,
    // while File() reaches the same place by its host path.
    dir_ = w32::ToWindowsPathUtf8(host_) + "\\";
    journal_.version = "2.1";
    journal_.files = {{"a.so", "a.so", JournalEntry::kPending, false},
                      {"b.so", "lib\\b.so", JournalEntry::kPending, false},
                      {"c.so", "added\\c.so", JournalEntry::kPending, false}};
  }
  std::string File() const { return host_ + "/UpdateService/install.journal"; }
  std::string host_, dir_;
  update::Journal journal_;
};

TEST_F(InstallJournal, RecordsReadBackAsTheStateOfEachFile) {
  update::Journal read;
  EXPECT_EQ(update::ReadJournal(dir_, &read), update::JournalRead::kNone);
  update::JournalWriter writer;
  ASSERT_TRUE(writer.Begin(dir_, journal_));
  // Records number files from 1 and read.files counts from 0: Backup(1, true) and Replaced(1) show
  // in files[0], Backup(2, false) in files[1]. The third file has no record and stays pending.
  ASSERT_TRUE(writer.Backup(1, true));
  ASSERT_TRUE(writer.Replaced(1));
  ASSERT_TRUE(writer.Backup(2, false));
  ASSERT_EQ(update::ReadJournal(dir_, &read), update::JournalRead::kOk);
  EXPECT_EQ(read.version, "2.1");
  ASSERT_EQ(read.files.size(), 3u);
  EXPECT_EQ(read.files[0].state, JournalEntry::kReplaced);
  EXPECT_TRUE(read.files[0].original);
  EXPECT_EQ(read.files[1].path, "lib\\b.so");
  EXPECT_EQ(read.files[1].state, JournalEntry::kBackedUp);
  EXPECT_FALSE(read.files[1].original);
  EXPECT_EQ(read.files[2].state, JournalEntry::kPending);
  EXPECT_EQ(read.ended, 0);
  ASSERT_TRUE(writer.Ended(2));
  ASSERT_EQ(update::ReadJournal(dir_, &read), update::JournalRead::kOk);
  EXPECT_EQ(read.ended, 2);
  EXPECT_TRUE(update::RemoveJournal(dir_));
  EXPECT_FALSE(update::JournalExists(dir_));
  EXPECT_TRUE(update::RemoveJournal(dir_));  // gone already
}

// A record cut short by a crash is not taken, and the run that goes on
// starts its next record on a line of its own.
TEST_F(InstallJournal, ARecordCutShortIsDropped) {
  {
    // The inner scope ends this writer before the test adds to the file by hand.
    update::JournalWriter writer;
    ASSERT_TRUE(writer.Begin(dir_, journal_));
    ASSERT_TRUE(writer.Backup(1, true));
  }
  // "replac" has no file number and no line end, so it is dropped and file 1 stays at its last
  // whole record, the backup.
  update_test::WriteFile(File(), update_test::ReadFile(File()) + "replac");
  update::Journal read;
  ASSERT_EQ(update::ReadJournal(dir_, &read), update::JournalRead::kOk);
  EXPECT_EQ(read.files[0].state, JournalEntry::kBackedUp);
  update::JournalWriter writer;
  ASSERT_TRUE(writer.Reopen(dir_));
  // Were the fragment still in front of it, this record would become "replacreplaced" and file 1
  // could not read back as replaced.
  ASSERT_TRUE(writer.Replaced(1));
  ASSERT_EQ(update::ReadJournal(dir_, &read), update::JournalRead::kOk);
  EXPECT_EQ(read.files[0].state, JournalEntry::kReplaced);
}

TEST_F(InstallJournal, WhatTheUpdaterNeverWritesDoesNotRead) {
  // The head lacks only its begin line, so in the second loop the added record is the sole reason
  // for a refusal. It lists one file, which makes 1 the only number a record may carry.
  const std::string head = "VM_Update install journal 1\nversion\t2.1\nfile\ta\ta\n";
  // An empty journal file is unreadable, which is not the same as kNone, the answer when there is
  // no file.
  const char* bad[] = {
      "",
      "VM_Update install journal 2\nversion\t2.1\nbegin\n",
      "VM_Update install journal 1\nfile\ta\ta\nbegin\n",  // no version
      "VM_Update install journal 1\nversion\t2.1\nfile\ta\ta\n",  // no begin
      "VM_Update install journal 1\nversion\t2.1\nfile\ta\rb\ta\nbegin\n",  // a line end in a name
  };
  for (const char* text : bad) {
    update_test::WriteFile(File(), text);
    update::Journal read;
    EXPECT_EQ(update::ReadJournal(dir_, &read), update::JournalRead::kUnreadable) << text;
  }
  // These records are whole lines, so the leniency for a cut-off tail does not cover them: one bad
  // line makes the entire journal unreadable.
  const char* badRecords[] = {
      "replaced\t1\n",              // replaced before its backup
      "backup\t2\toriginal\n",      // no file 2
      "backup\t0\tnone\n",
      "backup\t1\tmaybe\n",
      "ended\t1\n",
      "copied\t1\n",
      "file\tb\tb\n",               // the header is closed
  };
  for (const char* record : badRecords) {
    update_test::WriteFile(File(), head + "begin\n" + record);
    update::Journal read;
    EXPECT_EQ(update::ReadJournal(dir_, &read), update::JournalRead::kUnreadable) << record;
  }
}

TEST_F(InstallJournal, NamesThatWouldBreakALineAreNotWritten) {
  // A tab parts the fields and a line end parts the records, so such a name would read back as
  // something else. Begin refuses it and leaves no file behind.
  for (const char* name : {"a\tb", "a\nb", "a\rb"}) {
    journal_.files[0].name = name;
    update::JournalWriter writer;
    EXPECT_FALSE(writer.Begin(dir_, journal_));
    EXPECT_FALSE(update::JournalExists(dir_));
  }
}

// Case, the kind of slash, doubled slashes and "." parts make no difference, but the whole path
// from the client folder must match. The same folder name below lib is not the updater's, and
// neither is installed.vm.bak.
TEST(UpdaterStatePath, TheUpdatersOwnFilesInAnySpelling) {
  struct Case {
    const char* path;
    bool own;
  } cases[] = {
      {"UpdateService\\installed.vm", true}, {"updateservice/INSTALL.JOURNAL", true},
      {"UpdateService\\\\.\\install.lock", true}, {".\\UpdateService\\installed.vm", true},
      {"UpdateService\\VM_Update", false},    {"installed.vm", false},
      {"lib\\UpdateService\\installed.vm", false}, {"UpdateService\\installed.vm.bak", false},
  };
  for (const auto& c : cases) EXPECT_EQ(update::IsUpdaterStatePath(c.path), c.own) << c.path;
}

}  // namespace
