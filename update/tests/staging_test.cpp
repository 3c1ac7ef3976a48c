/*
 * Exercises the control's side of an update on a temporary client folder: checking what is staged,
 * putting backups back, waiting for a result flag and choosing between download and install. Each
 * test gets a fresh folder and key from the fixture, arranges files on disk, calls one entry point
 * and checks both its return code and what is left on disk. ReadBusinessConfig takes no folder, so
 * it relies on the store path that SetUp registers for the whole process.
 */
#include "config_store.h"
#include "install_journal.h"
#include "install_lock.h"
#include "installed_version.h"
#include "signing.h"
#include "methods.h"
#include "staging.h"
#include "update_check.h"

#include <ck_test/test_env.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

using update_test::ReadFile;
using update_test::WriteFile;

using update_test::Exists;

// A client folder with VMconfig.xml pinning a key, version.vm and UpdateFile.
class StagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = ck_test::MakeTempDir("client");
    for (const char* sub : {"/config", "/UpdateFile"}) mkdir((host_ + sub).c_str(), 0755);
    // host_ and dir_ name the same folder: host_ is for POSIX calls, dir_ is the Windows form the
    // update code takes. The trailing backslash lets file names be appended directly.
    dir_ = w32::ToWindowsPathUtf8(host_) + "\\";
    ASSERT_TRUE(update::SetStorePathsFromClientFolder(dir_));
    // The key must exist before Config runs, because Config writes its public half as the pinned
    // key.
    key_ = update_test::MakeKeyPair();
    Config("0", key_.publicBase64);
    WriteFile(host_ + "/version.vm", "client\r\n2.0\r\n");
    WriteFile(host_ + "/UpdateFile/Update.zip", "package bytes");
  }
  // Rewrites the whole file, so each call also puts url1, url2 and updateFileFlag back to a, b and
  // 0.
  void Config(const std::string& endFlag, const std::string& key) {
    WriteFile(host_ + "/config/VMconfig.xml",
              "<VM_bussiness><url1>a</url1><url2>b</url2><updateFileFlag>0</updateFileFlag><endFlag>" +
                  endFlag + "</endFlag><updateKey>" + key + "</updateKey></VM_bussiness>");
  }
  // Hashes Update.zip as it is on disk now, so the package has to be written first. The MD5 is a
  // parameter so that a test can pass a wrong one or one in another letter case, still under a
  // valid signature.
  void Describe(const std::string& version, const std::string& md5) {
    std::string zip = host_ + "/UpdateFile/Update.zip";
    WriteFile(host_ + "/UpdateFile/UpdateInfo.xml",
              update_test::SignedDescription({{"version", version},
                                              {"md5", md5},
                                              {"sha256", update::Sha256OfFile(zip)},
                                              {"fileTotal", "0"}},
                                             key_));
  }
  std::string Md5() { return update::Md5OfFile(host_ + "/UpdateFile/Update.zip"); }
  std::string host_, dir_;
  update_test::KeyPair key_;
};

TEST_F(StagingTest, DescriptionByteTest) {
  // The accepted samples each hold a markup character (<, ?, ! or >) at a different position, and
  // "abc" holds none. None of them is signed, so a pass here says nothing about the signature;
  // CheckPackage covers that.
  struct Case { const char* bytes; bool ok; } cases[] = {
      {"<Update", true}, {"x?yy", true}, {"xxxo!", true}, {"abc>", true}, {"abc", false}, {"", false}};
  std::string info = dir_ + "UpdateFile\\UpdateInfo.xml";
  for (const auto& c : cases) {
    WriteFile(host_ + "/UpdateFile/UpdateInfo.xml", c.bytes);
    EXPECT_EQ(velmora_update::CheckDescription(info), c.ok) << c.bytes;
  }
  EXPECT_FALSE(velmora_update::CheckDescription(dir_ + "UpdateFile\\none.xml"));
}

TEST_F(StagingTest, PackageNeedsMatchingMd5AndTheSignature) {
  std::string md5 = Md5();
  std::string upper = md5;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An upper-case digest passes, so the comparison must ignore letter case.
  Describe("2.1", upper);
  EXPECT_TRUE(velmora_update::CheckPackage(dir_));

  // Signed with the pinned key and newer than 2.0, so the MD5 is the only reason left to refuse.
  Describe("2.1", std::string(32, '0'));
  EXPECT_FALSE(velmora_update::CheckPackage(dir_));
  Describe("2.0", md5);  // not newer
  EXPECT_FALSE(velmora_update::CheckPackage(dir_));

  // A good description again, so the two refusals below come from the pinned key alone.
  Describe("2.1", md5);
  Config("0", "");  // no pinned key: nothing is installed
  EXPECT_FALSE(velmora_update::CheckPackage(dir_));
  // A well-formed key, but not the one that signed the description.
  Config("0", update_test::MakeKeyPair().publicBase64);
  EXPECT_FALSE(velmora_update::CheckPackage(dir_));
}

TEST_F(StagingTest, FileBackRestoresAndDeletesTheTree) {
  // The codes this test expects: 2 when there is no UpdateBackFile, 0 when files were put back and
  // the tree deleted, 1 when the tree held no file.
  EXPECT_EQ(velmora_update::DoFileBack(dir_), 2);
  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  mkdir((host_ + "/UpdateBackFile/sub").c_str(), 0755);
  // The target folder has to exist beforehand; the next test shows the copy failing without it.
  mkdir((host_ + "/sub").c_str(), 0755);
  WriteFile(host_ + "/UpdateBackFile/a.so", "old a");
  WriteFile(host_ + "/UpdateBackFile/sub/b.so", "old b");
  WriteFile(host_ + "/a.so", "new a");
  EXPECT_EQ(velmora_update::DoFileBack(dir_), 0);
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "old a");
  EXPECT_EQ(ReadFile(host_ + "/sub/b.so"), "old b");
  EXPECT_FALSE(Exists(host_ + "/UpdateBackFile"));

  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  EXPECT_EQ(velmora_update::DoFileBack(dir_), 1);  // no file: tree deleted
  EXPECT_FALSE(Exists(host_ + "/UpdateBackFile"));
}

TEST_F(StagingTest, FileBackKeepsTheTreeWhenACopyFails) {
  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  mkdir((host_ + "/UpdateBackFile/gone").c_str(), 0755);
  WriteFile(host_ + "/UpdateBackFile/gone/c.so", "old c");  // host_/gone does not exist
  // Code 1 also stands for an empty tree, which is deleted. After a failed copy the tree must
  // stay, because it holds the old file, so the Exists check below tells the two cases apart.
  EXPECT_EQ(velmora_update::DoFileBack(dir_), 1);
  EXPECT_TRUE(Exists(host_ + "/UpdateBackFile/gone/c.so"));
}

// A clock that advances only when the worker sleeps.
struct FakeClock {
  unsigned long long now = 1000;
  int sleeps = 0;
  // The returned functions capture this object, so it must outlive the run. Time moves only
  // through the sleep function, which lets a timeout pass at once and makes its pauses countable.
  velmora_update::DetectClock Clock() {
    return {[this] { return now; }, [this](unsigned ms) { now += ms; ++sleeps; }};
  }
};

TEST_F(StagingTest, DetectWorkerTakesResultsAndTimesOut) {
  // Flag "1" gives 0, "2" gives 1 and "3" gives 2. The result is taken before any sleep, and the
  // flag goes back to "0" so that a later run does not take the same result again.
  struct Case { const char* flag; int result; } results[] = {{"1", 0}, {"2", 1}, {"3", 2}};
  for (const auto& c : results) {
    Config(c.flag, key_.publicBase64);
    FakeClock clock;
    EXPECT_EQ(velmora_update::RunDetectWorker(clock.Clock()), c.result) << c.flag;
    EXPECT_EQ(clock.sleeps, 0);
    std::string flag;
    ASSERT_TRUE(update::ReadBusinessConfig("endFlag", &flag));
    EXPECT_EQ(flag, "0");
  }
  // "10" starts with a valid result digit, so it shows that the whole text is compared. Both
  // values run into the timeout, which returns 3 and leaves the flag as it was.
  for (const char* notResult : {"0", "10"}) {
    Config(notResult, key_.publicBase64);
    FakeClock clock;
    EXPECT_EQ(velmora_update::RunDetectWorker(clock.Clock()), 3) << notResult;
    EXPECT_EQ(clock.sleeps, 21);
    std::string flag;
    ASSERT_TRUE(update::ReadBusinessConfig("endFlag", &flag));
    EXPECT_EQ(flag, notResult);
  }
}

TEST_F(StagingTest, VersionAndAreaCodeFromTheClientFolder) {
  // The line ends are CRLF, and neither result may keep the carriage return: "area=3301\r\n" gives
  // "3301".
  WriteFile(host_ + "/set.ini", "[area]\r\nx\r\narea=3301\r\n");
  EXPECT_EQ(velmora_update::GetVersion(dir_), "2.0");
  EXPECT_EQ(velmora_update::GetAreaCode(dir_), "3301");
}

TEST_F(StagingTest, SetDownloadUrlStoresExactlyTwo) {
  // Three addresses are refused before anything is stored, so url1 still holds the "a" that Config
  // wrote.
  EXPECT_EQ(velmora_update::SetDownloadUrl(dir_, {"u1", "u2", "u3"}), -1);
  std::string url;
  ASSERT_TRUE(update::ReadBusinessConfig("url1", &url));
  EXPECT_EQ(url, "a");
  EXPECT_EQ(velmora_update::SetDownloadUrl(dir_, {"https://h/UpdateInfo.xml", "https://h/Update.zip"}), 0);
  ASSERT_TRUE(update::ReadBusinessConfig("url2", &url));
  EXPECT_EQ(url, "https://h/Update.zip");
  EXPECT_EQ(velmora_update::SetDownloadUrl(dir_, {std::string(1024, 'u'), "b"}), -1);
  // Storing needs url elements that are already there; with an empty root the call fails.
  WriteFile(host_ + "/config/VMconfig.xml", "<VM_bussiness/>");  // no url elements
  EXPECT_EQ(velmora_update::SetDownloadUrl(dir_, {"x", "y"}), -1);
}

TEST_F(StagingTest, StartUpdateDecidesBetweenDownloadAndInstall) {
  int steps = 0;
  // Counts the calls in place of the real service step, so no service is installed or started
  // here.
  auto step = [&](const std::string&) { ++steps; };
  // SetUp stages a package without a description. With the package gone too, nothing is staged, so
  // StartUpdate asks for a download: it returns 2, sets updateFileFlag to "2" and runs the step
  // once.
  std::remove((host_ + "/UpdateFile/Update.zip").c_str());
  EXPECT_EQ(velmora_update::StartUpdate(dir_, step), 2);
  std::string flag;
  ASSERT_TRUE(update::ReadBusinessConfig("updateFileFlag", &flag));
  EXPECT_EQ(flag, "2");
  EXPECT_EQ(steps, 1);

  WriteFile(host_ + "/UpdateFile/Update.zip", "package bytes");
  Describe("2.0", Md5());  // not newer: refused, the backups kept
  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  EXPECT_EQ(velmora_update::StartUpdate(dir_, step), 0);
  EXPECT_TRUE(Exists(host_ + "/UpdateBackFile"));
  EXPECT_EQ(steps, 1);
  // The refused download is removed, so the next call downloads afresh.
  EXPECT_FALSE(Exists(host_ + "/UpdateFile/UpdateInfo.xml"));
  EXPECT_FALSE(Exists(host_ + "/UpdateFile/Update.zip"));

  WriteFile(host_ + "/UpdateFile/Update.zip", "package bytes");
  Describe("2.1", Md5());
  // A package that passes the check asks for an install: 1 is returned, the flag becomes "1" and
  // the backups of the earlier install are deleted. The refused package above left them in place.
  EXPECT_EQ(velmora_update::StartUpdate(dir_, step), 1);
  ASSERT_TRUE(update::ReadBusinessConfig("updateFileFlag", &flag));
  EXPECT_EQ(flag, "1");
  EXPECT_FALSE(Exists(host_ + "/UpdateBackFile"));
  EXPECT_EQ(steps, 2);
}

TEST_F(StagingTest, MissingPackageRemovesTheDescriptionSoTheNextCallDownloads) {
  int steps = 0;
  auto step = [&](const std::string&) { ++steps; };
  // Describe has to come before the removal, because it hashes the package.
  Describe("2.1", Md5());
  std::remove((host_ + "/UpdateFile/Update.zip").c_str());
  WriteFile(host_ + "/UpdateFile/Update.zip.part", "cut short");
  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  // The first call only clears the staging folder, partial download included, and returns 0
  // without a step. The second call then finds nothing staged and asks for a download.
  EXPECT_EQ(velmora_update::StartUpdate(dir_, step), 0);
  EXPECT_EQ(steps, 0);
  EXPECT_FALSE(Exists(host_ + "/UpdateFile/UpdateInfo.xml"));
  EXPECT_FALSE(Exists(host_ + "/UpdateFile/Update.zip.part"));
  EXPECT_TRUE(Exists(host_ + "/UpdateBackFile"));
  EXPECT_EQ(velmora_update::StartUpdate(dir_, step), 2);
  EXPECT_EQ(steps, 1);
  std::string flag;
  ASSERT_TRUE(update::ReadBusinessConfig("updateFileFlag", &flag));
  EXPECT_EQ(flag, "2");
}

TEST_F(StagingTest, ACutShortInstallIsHandedToTheUpdaterWithItsBackups) {
  int steps = 0;
  auto step = [&](const std::string&) { ++steps; };
  mkdir((host_ + "/UpdateService").c_str(), 0755);
  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  WriteFile(host_ + "/UpdateBackFile/a.so", "old a");
  // A journal that was begun and records a backup for file 1 is what an interrupted install leaves
  // behind. Entries are numbered from 1, so Backup(1, true) refers to the one pushed here.
  update::Journal journal;
  journal.version = "2.1";
  journal.files.push_back({"a.so", "a.so", update::JournalEntry::kPending, false});
  update::JournalWriter writer;
  ASSERT_TRUE(writer.Begin(dir_, journal));
  ASSERT_TRUE(writer.Backup(1, true));
  // With a journal present, the answer is 1 whether or not a description is staged. The backups
  // must survive both calls, whereas a fresh install deletes them, because the updater still needs
  // them to finish.
  for (bool staged : {true, false}) {
    if (staged) Describe("2.1", Md5());
    else std::remove((host_ + "/UpdateFile/UpdateInfo.xml").c_str());
    EXPECT_EQ(velmora_update::StartUpdate(dir_, step), 1) << staged;
    EXPECT_EQ(ReadFile(host_ + "/UpdateBackFile/a.so"), "old a") << staged;
  }
  EXPECT_EQ(steps, 2);
}

TEST_F(StagingTest, PackageMustBeNewerThanTheInstalledRecord) {
  mkdir((host_ + "/UpdateService").c_str(), 0755);
  // The two version sources now disagree, and the record counts: 2.0.5 is newer than version.vm
  // but is refused, and only 2.2 passes.
  ASSERT_TRUE(update::WriteInstalledRecord(dir_, "2.1"));  // version.vm still says 2.0
  Describe("2.1", Md5());
  EXPECT_FALSE(velmora_update::CheckPackage(dir_));
  Describe("2.0.5", Md5());
  EXPECT_FALSE(velmora_update::CheckPackage(dir_));
  Describe("2.2", Md5());
  EXPECT_TRUE(velmora_update::CheckPackage(dir_));
}

TEST_F(StagingTest, FileBackWaitsForAnUpdaterAtWork) {
  mkdir((host_ + "/UpdateService").c_str(), 0755);
  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  WriteFile(host_ + "/UpdateBackFile/a.so", "old a");
  WriteFile(host_ + "/a.so", "new a");
  {
    update::InstallLock working;
    // While the lock is held, DoFileBack returns 1 and touches neither the installed file nor the
    // backup. The lock is released at the end of this block, and then the same call restores the
    // file.
    ASSERT_TRUE(working.Acquire(dir_, 0));
    EXPECT_EQ(velmora_update::DoFileBack(dir_), 1);
    EXPECT_EQ(ReadFile(host_ + "/a.so"), "new a");
    EXPECT_TRUE(Exists(host_ + "/UpdateBackFile/a.so"));
  }
  EXPECT_EQ(velmora_update::DoFileBack(dir_), 0);
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "old a");
}

TEST_F(StagingTest, FileBackDoesNotWriteThroughALinkedFolder) {
  std::string outside = ck_test::MakeTempDir("outside");
  WriteFile(outside + "/b.so", "outside b");
  // lib in the client folder is a link to a folder outside it, while the backup's lib is a real
  // folder. Following the link would overwrite the outside b.so, so the restore has to fail
  // instead.
  ASSERT_EQ(symlink(outside.c_str(), (host_ + "/lib").c_str()), 0);
  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  mkdir((host_ + "/UpdateBackFile/lib").c_str(), 0755);
  WriteFile(host_ + "/UpdateBackFile/lib/b.so", "old b");
  EXPECT_EQ(velmora_update::DoFileBack(dir_), 1);
  EXPECT_EQ(ReadFile(outside + "/b.so"), "outside b");
  EXPECT_TRUE(Exists(host_ + "/UpdateBackFile/lib/b.so"));  // kept for another try
}

TEST_F(StagingTest, StartUpSetsTheConfigurationPath) {
  // With an empty path the read fails, so the later success can only come from StartModule.
  ASSERT_TRUE(update::SetBusinessConfigPath(""));
  std::string flag;
  EXPECT_FALSE(update::ReadBusinessConfig("endFlag", &flag));
  velmora_update::StartModule(dir_);
  EXPECT_TRUE(update::ReadBusinessConfig("endFlag", &flag));
}

}  // namespace

