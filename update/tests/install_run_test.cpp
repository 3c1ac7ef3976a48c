// The updater's install run against a client folder of the test's own.
#include "client_paths.h"
#include "install_journal.h"
#include "installed_version.h"
#include "run_update.h"
#include "service_log.h"
#include "staging.h"
#include "update_check.h"
#include "updater_client.h"

#include <ck_test/test_env.h>
#include <w32/path.h>
#include <w32/sync.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

using update_test::Exists;
using update_test::ReadFile;
using update_test::WriteFile;
using vm_update::RunOutcome;

// Gives the permission bits alone, or -1 when stat fails, so a missing file cannot pass for one
// with the expected mode.
int Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class InstallRun : public ::testing::Test {
 protected:
  // Stage takes the package's entries as name and content, then the install list as entry name and
  // destination below the client folder. The two need not agree, and several tests rely on that:
  // an entry can be packed without being listed.
  update_test::UpdaterClient client_;
  std::string Host(const std::string& relative) const { return client_.Host(relative); }
};

TEST_F(InstallRun, ReplacesListedFilesAndBacksUpTheOldOnes) {
  WriteFile(Host("a.so"), "old a");
  chmod(Host("a.so").c_str(), 0755);
  // "lib" does not exist: it is created and nothing is backed up there.
  client_.Stage({{"a.so", "new a"}, {"b.so", "new b"}}, {{"a.so", "a.so"}, {"b.so", "lib\\b.so"}});
  auto result = client_.Run();
  EXPECT_EQ(result.outcome, RunOutcome::kInstallEnded);
  EXPECT_EQ(result.endFlag, 1);
  EXPECT_EQ(client_.Flag("endFlag"), "1");
  EXPECT_EQ(client_.Flag("updateFileFlag"), "1");
  EXPECT_EQ(ReadFile(Host("a.so")), "new a");
  EXPECT_EQ(Mode(Host("a.so")), 0755);  // a replaced program stays runnable
  EXPECT_EQ(ReadFile(Host("lib/b.so")), "new b");
  EXPECT_EQ(ReadFile(Host("UpdateBackFile/a.so")), "old a");
  EXPECT_FALSE(Exists(Host("UpdateBackFile/lib")));
  EXPECT_FALSE(Exists(Host("UpdateFile")));  // description, package and folder removed
  // The client counts the requests to stop the updater's service. A run that had work to do makes
  // exactly one, whether or not the install succeeds.
  EXPECT_EQ(client_.stops(), 1);
  EXPECT_TRUE(client_.LeftoverTemporaries().empty());
}

TEST_F(InstallRun, DestinationFolderIsTheParentEvenWhenTheNameOccursEarlier) {
  // The name stands twice in "x.so\x.so". Cutting the path at its first occurrence would leave no
  // folder at all, so the cut has to come at the last separator, which gives the folder "x.so".
  mkdir(Host("x.so").c_str(), 0755);  // a folder named like the file
  client_.Stage({{"x.so", "new x"}}, {{"x.so", "x.so\\x.so"}});
  EXPECT_EQ(client_.Run().endFlag, 1);
  EXPECT_EQ(ReadFile(Host("x.so/x.so")), "new x");
}

TEST_F(InstallRun, FileTotalZeroInstallsNothingAndReportsOne) {
  // An empty list is a success and not an error. The package is still unpacked, but without a list
  // entry nothing is carried on into the client folder.
  client_.Stage({{"a.so", "new a"}}, {});
  auto result = client_.Run();
  EXPECT_EQ(result.endFlag, 1);
  EXPECT_EQ(client_.Flag("endFlag"), "1");
  EXPECT_FALSE(Exists(Host("a.so")));
  // The unpacked but unlisted entry stays, so the folder stays too.
  EXPECT_TRUE(Exists(Host("UpdateFile/a.so")));
  EXPECT_FALSE(Exists(Host("UpdateFile/Update.zip")));
  EXPECT_FALSE(Exists(Host("UpdateFile/UpdateInfo.xml")));
}

TEST_F(InstallRun, ExtraEntryStaysAndTheFailedFolderRemovalIsLogged) {
  // The updater's log goes to C:\datelog only when the folder exists.
  std::string logs = w32::ToHostPath(std::string("C:\\datelog"));
  mkdir(logs.c_str(), 0755);
  // extra/readme.txt is in the package but not in the list, so nothing moves it out and UpdateFile
  // cannot be removed as an empty folder. That costs only a log line: the result stays 1.
  client_.Stage({{"a.so", "new a"}, {"extra/readme.txt", "extra"}}, {{"a.so", "a.so"}});
  EXPECT_EQ(client_.Run().endFlag, 1);
  EXPECT_EQ(ReadFile(Host("a.so")), "new a");
  EXPECT_EQ(ReadFile(Host("UpdateFile/extra/readme.txt")), "extra");
  SYSTEMTIME today;
  // The log's path depends on the date, so the test asks ServiceLog for it.
  GetLocalTime(&today);
  std::string log = ReadFile(vm_update::ServiceLog().FilePathFor(today));
  // The search compares bytes, so the UTF-8 literal is first turned, by way of wide characters,
  // into the encoding the log is written in.
  std::string failed = w32::WideToMultiByte(w32::Utf8ToWide("文件夹UpdateFile删除失败"));
  EXPECT_NE(log.find(failed), std::string::npos);
}

TEST_F(InstallRun, UnwritableDestinationGivesTwoAndFileBackRestores) {
  WriteFile(Host("a.so"), "old a");
  // A plain file in the folder's place makes the write fail for any user, which taking away
  // permissions would not do for root.
  WriteFile(Host("blocked"), "a file where a folder is needed");
  // The order of the list matters here: a.so comes before the failing file and stays installed,
  // c.so comes after it and is never reached.
  client_.Stage({{"a.so", "new a"}, {"b.so", "new b"}, {"c.so", "new c"}},
                {{"a.so", "a.so"}, {"b.so", "blocked\\b.so"}, {"c.so", "c.so"}});
  auto result = client_.Run();
  EXPECT_EQ(result.endFlag, 2);
  EXPECT_EQ(client_.Flag("endFlag"), "2");
  EXPECT_EQ(ReadFile(Host("a.so")), "new a");  // installed before the failure
  EXPECT_EQ(ReadFile(Host("blocked")), "a file where a folder is needed");
  EXPECT_FALSE(Exists(Host("c.so")));  // the run ended at the failing file
  EXPECT_FALSE(Exists(Host("UpdateFile/b.so")));  // the unpacked file is still deleted
  EXPECT_TRUE(client_.LeftoverTemporaries().empty());
  EXPECT_EQ(client_.stops(), 1);

  // Going back is a separate step: the failed run leaves a.so new, and DoFileBack, which returns 0
  // on success, puts the old one back from UpdateBackFile.
  EXPECT_EQ(velmora_update::DoFileBack(client_.dir()), 0);
  EXPECT_EQ(ReadFile(Host("a.so")), "old a");
}

TEST_F(InstallRun, FailedBackupGivesThree) {
  mkdir(Host("sub").c_str(), 0755);
  WriteFile(Host("a.so"), "old a");
  WriteFile(Host("sub/b.so"), "old b");
  mkdir(Host("UpdateBackFile").c_str(), 0755);
  // The backup of sub\b.so needs a folder where this file stands, so it fails although sub/b.so
  // itself could be replaced. The backup of a.so lies directly in UpdateBackFile and is not
  // affected.
  WriteFile(Host("UpdateBackFile/sub"), "blocks the backup folder");
  client_.Stage({{"a.so", "new a"}, {"b.so", "new b"}}, {{"a.so", "a.so"}, {"b.so", "sub\\b.so"}});
  auto result = client_.Run();
  EXPECT_EQ(result.endFlag, 3);
  EXPECT_EQ(client_.Flag("endFlag"), "3");
  EXPECT_EQ(ReadFile(Host("a.so")), "new a");
  EXPECT_EQ(ReadFile(Host("sub/b.so")), "old b");  // never replaced without its backup
  EXPECT_EQ(ReadFile(Host("UpdateBackFile/a.so")), "old a");
  EXPECT_TRUE(client_.LeftoverTemporaries().empty());
}

// A list naming a file outside UpdateFile or a target outside the client
// folder is refused whole: not even its good files are installed.
TEST_F(InstallRun, ListsLeavingTheirFoldersInstallNothing) {
  std::string outside = ck_test::MakeTempDir("outside");
  // The absolute name points into a real temporary folder, so a file written there would be seen
  // by the checks below.
  std::string absolute = outside + "/abs.so";
  // entry is the name inside the package, name and path are what the list says. The first three
  // cases have a bad name with a good path, the next three a good name with a path that leaves the
  // client folder. "lib\..\..\x.so" goes down one level and up two, so it ends one above.
  struct Case {
    std::string entry, name, path;
  } cases[] = {
      {"../x.so", "../x.so", "x.so"},
      {absolute, absolute, "abs.so"},
      {"C:\\x.so", "C:\\x.so", "x.so"},
      {"x.so", "x.so", "..\\x.so"},
      {"x.so", "x.so", "lib\\..\\..\\x.so"},
      {"x.so", "x.so", w32::ToWindowsPathUtf8(outside) + "\\x.so"},
      // The updater's own files are no package's to replace.
      {"x.so", "x.so", "UpdateService\\installed.vm"},
      {"x.so", "x.so", "updateservice/./Install.Journal"},
      {"x.so", "x.so", "UpdateService\\install.lock"},
  };
  for (const auto& c : cases) {
    WriteFile(Host("good.so"), "old good");
    // The case before has left endFlag at 2, so the flags are set back along with good.so and the
    // package.
    client_.Config("1", "0");
    // good.so is listed first on purpose. If entries were checked one at a time while installing,
    // it would be replaced before the bad one came up; that it stays old shows the list is checked
    // in full beforehand.
    client_.Stage({{"good.so", "new good"}, {c.entry, "bad"}},
                  {{"good.so", "good.so"}, {c.name, c.path}});
    auto result = client_.Run();
    EXPECT_EQ(result.endFlag, 2) << c.name << " " << c.path;
    EXPECT_EQ(ReadFile(Host("good.so")), "old good") << c.path;
    EXPECT_FALSE(Exists(client_.host() + "/../x.so"));
    EXPECT_FALSE(Exists(absolute));
    EXPECT_FALSE(Exists(w32::ToHostPath(std::string("C:\\x.so"))));
    EXPECT_FALSE(Exists(outside + "/x.so"));
    EXPECT_FALSE(Exists(Host("x.so")));
    EXPECT_FALSE(Exists(Host("UpdateService/installed.vm")));
    EXPECT_FALSE(update::JournalExists(client_.dir()));
  }
}

// After an install the installed version is recorded: the same package
// again, or an older one, is refused even though version.vm still names
// the version before.
TEST_F(InstallRun, NoReplayOrDowngradeAfterAnInstall) {
  WriteFile(Host("a.so"), "old a");
  client_.Stage({{"a.so", "new a"}}, {{"a.so", "a.so"}}, "2.1");
  ASSERT_EQ(client_.Run().endFlag, 1);
  EXPECT_EQ(update::ReadInstalledRecord(client_.dir()), "2.1");
  EXPECT_EQ(ReadFile(Host("version.vm")), "client\r\n2.0\r\n");  // not in the package
  // A content of its own tells a refused run apart from both an install and a restore. The backup
  // must also still say "old a": a refused run that made backups would have put this text there.
  WriteFile(Host("a.so"), "changed here");
  // 2.1, 2.0.9 and 2.1.0 are newer than the 2.0 in version.vm, so only the record of 2.1 can stop
  // them. 2.1.0 counts as equal to 2.1, and equal is not newer. 1.0 is older than both.
  for (const char* version : {"2.1", "2.0.9", "2.1.0", "1.0"}) {
    client_.Config("1", "0");
    client_.Stage({{"a.so", "replayed a"}}, {{"a.so", "a.so"}}, version);
    EXPECT_EQ(client_.Run().outcome, RunOutcome::kRefused) << version;
    EXPECT_EQ(ReadFile(Host("a.so")), "changed here") << version;
    EXPECT_EQ(ReadFile(Host("UpdateBackFile/a.so")), "old a") << version;
    EXPECT_EQ(client_.Flag("endFlag"), "0") << version;
  }
  // No Config call is needed before this run, since a refused run leaves endFlag at 0.
  client_.Stage({{"a.so", "newer a"}}, {{"a.so", "a.so"}}, "2.2");
  EXPECT_EQ(client_.Run().endFlag, 1);
  EXPECT_EQ(ReadFile(Host("a.so")), "newer a");
  EXPECT_EQ(update::ReadInstalledRecord(client_.dir()), "2.2");
}

// The package must be newer than the higher of the record and version.vm.
TEST(InstalledVersion, TheHigherOfTheRecordAndVersionVm) {
  // A nullptr stands for a file that does not exist. With neither file the installed version is
  // empty, and any well-formed version counts as newer than that.
  struct Case {
    const char* record;
    const char* versionVm;
    const char* installed;
  } cases[] = {
      {nullptr, "client\r\n2.0\r\n", "2.0"},
      {"2.1", "client\r\n2.0\r\n", "2.1"},
      {"1.5", "client\r\n2.0\r\n", "2.0"},
      {"2.1", nullptr, "2.1"},
      {"not a version", "client\r\n2.0\r\n", "2.0"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    update_test::UpdaterClient client;
    // A new UpdaterClient comes with a version.vm of its own, which has to go before the case
    // decides whether there is one.
    std::remove(client.Host("version.vm").c_str());
    if (c.versionVm) WriteFile(client.Host("version.vm"), c.versionVm);
    if (c.record) {
      // Writing does not check the text: "not a version" is stored too, and it is InstalledVersion
      // that passes over it and falls back to version.vm.
      ASSERT_TRUE(update::WriteInstalledRecord(client.dir(), c.record));
    }
    EXPECT_EQ(update::InstalledVersion(client.dir()), c.installed) << c.installed;
  }
}

// A link that lies inside the client folder carries no write outside it:
// the file behind it is not replaced (2) or not backed up (3), earlier
// files stay installed, and nothing outside changes.
TEST_F(InstallRun, LinksBelowTheClientFolderAreNotFollowed) {
  struct Case {
    const char* what;
    const char* linked;  // made a link to the outside folder
    const char* path;    // where the second file goes
    int endFlag;
  } cases[] = {
      {"destination folder", "lib", "lib\\b.so", 2},
      {"folder above the destination", "lib", "lib\\deeper\\b.so", 2},
      {"backup folder", "UpdateBackFile/sub", "sub\\b.so", 3},
  };
  for (const auto& c : cases) {
    update_test::UpdaterClient client;
    std::string outside = ck_test::MakeTempDir("outside");
    WriteFile(outside + "/b.so", "outside b");
    // sub/b.so exists in every case because the third needs an old file to back up; without one no
    // backup would be tried. UpdateBackFile is made here so that the link can be placed inside it.
    mkdir(client.Host("sub").c_str(), 0755);
    WriteFile(client.Host("sub/b.so"), "old b");
    mkdir(client.Host("UpdateBackFile").c_str(), 0755);
    // symlink fails if the name is taken, so neither lib nor UpdateBackFile/sub may exist before
    // this line.
    ASSERT_EQ(symlink(outside.c_str(), client.Host(c.linked).c_str()), 0) << c.what;
    WriteFile(client.Host("a.so"), "old a");
    client.Stage({{"a.so", "new a"}, {"b.so", "new b"}}, {{"a.so", "a.so"}, {"b.so", c.path}});
    auto result = client.Run();
    EXPECT_EQ(result.endFlag, c.endFlag) << c.what;
    EXPECT_EQ(ReadFile(client.Host("a.so")), "new a") << c.what;
    EXPECT_EQ(ReadFile(outside + "/b.so"), "outside b") << c.what;
    // In the second case the missing folder "deeper" would have to be created behind the link, so
    // making folders must stop at a link just as writing files does.
    EXPECT_FALSE(Exists(outside + "/deeper")) << c.what;
    EXPECT_FALSE(Exists(outside + "/a.so")) << c.what;
    // In the third case this is the destination: its backup failed, so it was not replaced. In the
    // other two it is not part of the install.
    EXPECT_EQ(ReadFile(client.Host("sub/b.so")), "old b") << c.what;
    EXPECT_FALSE(update::JournalExists(client.dir())) << c.what;
    EXPECT_TRUE(client.LeftoverTemporaries().empty()) << c.what;
  }
}

TEST_F(InstallRun, ALinkedUnpackFolderIsNotWrittenThrough) {
  std::string outside = ck_test::MakeTempDir("outside");
  ASSERT_EQ(symlink(outside.c_str(), Host("UpdateFile/sub").c_str()), 0);
  // sub/b.so is packed but not listed, so failing to unpack it does not spoil the result. Only
  // listed files decide between 1 and 2.
  client_.Stage({{"sub/b.so", "new b"}, {"a.so", "new a"}}, {{"a.so", "a.so"}});
  EXPECT_EQ(client_.Run().endFlag, 1);
  EXPECT_EQ(ReadFile(Host("a.so")), "new a");
  EXPECT_FALSE(Exists(outside + "/b.so"));
  EXPECT_FALSE(Exists(outside + "/b.so.unpack"));
}

// A client file that is itself a link is backed up as that link, replaced
// by a file (the link's target stays as it was) and restored as the link.
TEST_F(InstallRun, ALinkedFileIsBackedUpAndRestoredAsTheLink) {
  std::string outside = ck_test::MakeTempDir("outside");
  WriteFile(outside + "/real.so", "outside");
  ASSERT_EQ(symlink((outside + "/real.so").c_str(), Host("a.so").c_str()), 0);
  client_.Stage({{"a.so", "new a"}}, {{"a.so", "a.so"}});
  EXPECT_EQ(client_.Run().endFlag, 1);
  // lstat looks at the name itself. stat would follow a link and report a regular file even if the
  // link had never been replaced.
  struct stat st;
  ASSERT_EQ(lstat(Host("a.so").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(Host("a.so")), "new a");
  EXPECT_EQ(ReadFile(outside + "/real.so"), "outside");
  ASSERT_EQ(lstat(Host("UpdateBackFile/a.so").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  EXPECT_EQ(velmora_update::DoFileBack(client_.dir()), 0);
  ASSERT_EQ(lstat(Host("a.so").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Reading goes through the restored link, so this is the text of real.so, which neither the
  // install nor the restore has changed.
  EXPECT_EQ(ReadFile(Host("a.so")), "outside");
}

// A journal that cannot be read installs nothing and is kept, with the
// backups, until VM_DoFileBack restores and closes it.
TEST_F(InstallRun, AnUnreadableJournalIsKeptForFileBack) {
  // The folder is set up as an install that stopped midway would leave it: the new file in place,
  // the old one in the backup folder. Going on could overwrite that backup with "new a" and lose
  // the last copy of the old file.
  WriteFile(Host("a.so"), "new a");
  mkdir(Host("UpdateBackFile").c_str(), 0755);
  WriteFile(Host("UpdateBackFile/a.so"), "old a");
  WriteFile(Host("UpdateService/install.journal"), "not a journal\n");
  client_.Stage({{"a.so", "other a"}}, {{"a.so", "a.so"}});
  auto result = client_.Run();
  EXPECT_EQ(result.outcome, RunOutcome::kJournalUnreadable);
  // The outcome is not kInstallEnded, yet endFlag is written as 2, unlike a refused package, which
  // leaves it alone.
  EXPECT_EQ(client_.Flag("endFlag"), "2");
  EXPECT_EQ(ReadFile(Host("a.so")), "new a");
  EXPECT_TRUE(update::JournalExists(client_.dir()));
  EXPECT_EQ(client_.stops(), 1);

  // DoFileBack manages without a readable journal by going by the backup folder. It also removes
  // the journal, which would otherwise stop the next run in the same way.
  EXPECT_EQ(velmora_update::DoFileBack(client_.dir()), 0);
  EXPECT_EQ(ReadFile(Host("a.so")), "old a");
  EXPECT_FALSE(update::JournalExists(client_.dir()));
}

TEST_F(InstallRun, UnsafeEntriesAreSkippedWhileListedFilesInstall) {
  // The climbing entry is only packed here, so unpacking skips it and the install goes on. Were it
  // named in the list too, the whole list would be refused.
  client_.Stage({{"../y.so", "bad"}, {"a.so", "new a"}}, {{"a.so", "a.so"}});
  EXPECT_EQ(client_.Run().endFlag, 1);
  EXPECT_EQ(ReadFile(Host("a.so")), "new a");
  EXPECT_FALSE(Exists(client_.host() + "/../y.so"));
}

// The package is checked again before unpacking: a refusal installs and
// unpacks nothing, leaves the staged files and writes no endFlag.
TEST_F(InstallRun, UncheckedPackagesAreRefused) {
  // prepare stages the package in the way the case needs, on a client of its own, so no case sees
  // the files of another.
  struct Case {
    const char* what;
    std::function<void(update_test::UpdaterClient&)> prepare;
  } cases[] = {
      {"bad signature",
       [](update_test::UpdaterClient& c) {
         // The signature is sound in itself but made with a fresh key pair, so it does not match
         // the key this client holds.
         c.StageSignedBy({{"a.so", "new a"}}, {{"a.so", "a.so"}}, update_test::MakeKeyPair());
       }},
      {"no key",
       [](update_test::UpdaterClient& c) {
         c.Stage({{"a.so", "new a"}}, {{"a.so", "a.so"}});
         c.ConfigWithKey("1", "");
       }},
      {"not newer",
       [](update_test::UpdaterClient& c) { c.Stage({{"a.so", "new a"}}, {{"a.so", "a.so"}}, "2.0"); }},
      {"package replaced after staging",
       [](update_test::UpdaterClient& c) {
         c.Stage({{"a.so", "new a"}}, {{"a.so", "a.so"}});
         // A second client builds a well-formed archive with other content. Only the archive is
         // copied over: the signed description stays and still verifies, but its sha256 is that of
         // the first archive, and the run has to notice by hashing the file again.
         update_test::UpdaterClient other;
         other.Stage({{"a.so", "evil a"}}, {{"a.so", "a.so"}});
         WriteFile(c.Host("UpdateFile/Update.zip"), ReadFile(other.Host("UpdateFile/Update.zip")));
       }},
  };
  for (const auto& c : cases) {
    update_test::UpdaterClient client;
    WriteFile(client.Host("a.so"), "old a");
    c.prepare(client);
    auto result = client.Run();
    EXPECT_EQ(result.outcome, RunOutcome::kRefused) << c.what;
    EXPECT_EQ(ReadFile(client.Host("a.so")), "old a") << c.what;
    EXPECT_FALSE(Exists(client.Host("UpdateFile/a.so"))) << c.what;
    EXPECT_TRUE(Exists(client.Host("UpdateFile/Update.zip"))) << c.what;
    EXPECT_EQ(client.Flag("endFlag"), "0") << c.what;
    EXPECT_EQ(client.stops(), 1) << c.what;
  }
}

TEST_F(InstallRun, UnopenablePackageEndsWithoutResult) {
  // Signed over bytes that are not a zip archive: only the unpacking fails.
  std::string zip = Host("UpdateFile/Update.zip");
  // The file is written before the description is built, because Sha256OfFile reads it from disk.
  WriteFile(zip, "not a zip");
  // The version is above the client's 2.0, the hash fits and the client's own key signs it, so
  // every check before the unpacking passes.
  update_test::Entries description = {{"version", "2.1"},
                                      {"sha256", update::Sha256OfFile(zip)},
                                      {"fileTotal", "0"}};
  WriteFile(Host("UpdateFile/UpdateInfo.xml"), update_test::SignedDescription(description, client_.key()));
  auto result = client_.Run();
  EXPECT_EQ(result.outcome, RunOutcome::kUnpackFailed);
  EXPECT_EQ(client_.Flag("endFlag"), "0");
  EXPECT_TRUE(Exists(zip));
  EXPECT_EQ(client_.stops(), 1);
}

TEST_F(InstallRun, OtherFlagValuesLeaveEverythingAlone) {
  // A flag of "1" starts an install in the other tests. These values do not, and text that is no
  // number is treated the same way as "0".
  for (const char* flag : {"0", "3", "abc"}) {
    client_.Config(flag, "0");
    client_.Stage({{"a.so", "new a"}}, {{"a.so", "a.so"}});
    auto result = client_.Run();
    EXPECT_EQ(result.outcome, RunOutcome::kIdle) << flag;
    EXPECT_FALSE(Exists(Host("a.so")));
    EXPECT_TRUE(Exists(Host("UpdateFile/Update.zip")));
    // The count adds up over the loop, so 0 on each pass means that no idle run asked for a stop
    // and the service can go on waiting.
    EXPECT_EQ(client_.stops(), 0);
  }
}

TEST(ClientPaths, CutFromTheProgramPath) {
  vm_update::ClientPaths paths;
  // The folder is what stands before "UpdateService\VM_Update", kept with its closing backslash;
  // the other paths are built onto it. The program's name may carry .exe or not.
  ASSERT_TRUE(vm_update::MakeClientPaths("C:\\client\\UpdateService\\VM_Update", &paths));
  EXPECT_EQ(paths.dir, "C:\\client\\");
  EXPECT_EQ(paths.config, "C:\\client\\config\\VMconfig.xml");
  EXPECT_EQ(paths.info, "C:\\client\\UpdateFile\\UpdateInfo.xml");
  EXPECT_EQ(paths.zip, "C:\\client\\UpdateFile\\Update.zip");
  EXPECT_EQ(paths.backFolder, "C:\\client\\UpdateBackFile");
  ASSERT_TRUE(vm_update::MakeClientPaths("C:\\a\\UpdateService\\VM_Update.exe", &paths));
  EXPECT_EQ(paths.dir, "C:\\a\\");

  // Without the UpdateService folder, or with nothing in front of it, there is no client folder to
  // cut out.
  EXPECT_FALSE(vm_update::MakeClientPaths("C:\\client\\VM_Update", &paths));
  EXPECT_FALSE(vm_update::MakeClientPaths("UpdateService\\VM_Update", &paths));
  // A folder of 103 characters leaves no room for UpdateInfo.xml's path.
  std::string dir = "C:\\" + std::string(99, 'd') + "\\";
  EXPECT_FALSE(vm_update::MakeClientPaths(dir + "UpdateService\\VM_Update", &paths));
  // "UpdateFile\UpdateInfo.xml" has 25 characters. With a folder of 3 + 98 + 1 = 102 the path
  // comes to 127 and is accepted; one more makes 128 and is refused.
  dir = "C:\\" + std::string(98, 'd') + "\\";
  EXPECT_TRUE(vm_update::MakeClientPaths(dir + "UpdateService\\VM_Update", &paths));
}

TEST(ClientPaths, ProgramOutsideItsFolderStopsWithoutWork) {
  int stops = 0;
  vm_update::RunHooks hooks;
  // The wait is replaced by nothing, so the test does not take the time a real run would.
  hooks.sleepMs = [](unsigned) {};
  hooks.stopOwnService = [&] { ++stops; };
  EXPECT_EQ(vm_update::RunUpdate("C:\\elsewhere\\VM_Update", hooks).outcome,
            RunOutcome::kNoClientFolder);
  // Even a run that finds no client folder stops the service, so it does not stay up with nothing
  // to do.
  EXPECT_EQ(stops, 1);
}

}  // namespace
