// An install killed at any of its steps (as a crash or a power cut would
// stop it) and started again: the next start finishes it from its journal,
// every client file is the new version's, every backup the old one's, and
// a further start changes nothing. VM_DoFileBack over a cut-short install
// puts the old files back instead.
#include "install_journal.h"
#include "installed_version.h"
#include "run_update.h"
#include "staging.h"
#include "updater_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using update_test::Exists;
using update_test::ReadFile;
using update_test::WriteFile;
using vm_update::InstallStep;
using Step = std::pair<InstallStep, int>;

constexpr char kOldVersion[] = "client\r\n2.0\r\n";
constexpr char kNewVersion[] = "client\r\n2.1\r\n";

// A client with two files to replace, one new file in an existing folder,
// one in a new folder and version.vm, and the signed 2.1 package of them.
void Prepare(update_test::UpdaterClient& client) {
  mkdir(client.Host("lib").c_str(), 0755);
  WriteFile(client.Host("a.so"), "old a");
  WriteFile(client.Host("lib/b.so"), "old b");
  client.Stage({{"a.so", "new a"}, {"b.so", "new b"}, {"c.so", "new c"}, {"d.so", "new d"},
                {"version.vm", kNewVersion}},
               {{"a.so", "a.so"}, {"b.so", "lib\\b.so"}, {"c.so", "added\\c.so"},
                {"d.so", "lib\\d.so"}, {"version.vm", "version.vm"}});
}

// Everything of 2.1 in place, the replaced files' old contents backed up,
// nothing of the install left over.
void ExpectInstalled(const update_test::UpdaterClient& client, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(ReadFile(client.Host("a.so")), "new a");
  EXPECT_EQ(ReadFile(client.Host("lib/b.so")), "new b");
  EXPECT_EQ(ReadFile(client.Host("added/c.so")), "new c");
  EXPECT_EQ(ReadFile(client.Host("lib/d.so")), "new d");
  EXPECT_EQ(ReadFile(client.Host("version.vm")), kNewVersion);
  EXPECT_EQ(ReadFile(client.Host("UpdateBackFile/a.so")), "old a");
  EXPECT_EQ(ReadFile(client.Host("UpdateBackFile/lib/b.so")), "old b");
  EXPECT_EQ(ReadFile(client.Host("UpdateBackFile/version.vm")), kOldVersion);
  EXPECT_FALSE(Exists(client.Host("UpdateBackFile/lib/d.so")));  // there was no old one
  EXPECT_FALSE(Exists(client.Host("UpdateBackFile/added")));
  EXPECT_FALSE(Exists(client.Host("UpdateFile")));
  EXPECT_FALSE(update::JournalExists(client.dir()));
  EXPECT_EQ(update::ReadInstalledRecord(client.dir()), "2.1");
  EXPECT_EQ(client.Flag("endFlag"), "1");
  EXPECT_EQ(client.LeftoverTemporaries(), std::vector<std::string>());
}

std::vector<Step> StepsOfACleanInstall() {
  update_test::UpdaterClient client;
  Prepare(client);
  std::vector<Step> steps;
  client.Run([&](InstallStep step, int file) { steps.emplace_back(step, file); });
  ExpectInstalled(client, "clean install");
  return steps;
}

TEST(InstallFaults, EveryStepOfTheCleanInstallIsCovered) {
  std::vector<Step> steps = StepsOfACleanInstall();
  auto has = [&](InstallStep step, int file) {
    return std::find(steps.begin(), steps.end(), Step(step, file)) != steps.end();
  };
  EXPECT_EQ(steps.front(), Step(InstallStep::kUnpacked, 0));  // before the journal
  EXPECT_TRUE(has(InstallStep::kJournalWritten, 0));
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(has(InstallStep::kBackedUp, i)) << i;
    EXPECT_TRUE(has(InstallStep::kCopyWritten, i)) << i;
    EXPECT_TRUE(has(InstallStep::kReplaced, i)) << i;  // after each file
  }
  for (int i : {1, 2, 5}) EXPECT_TRUE(has(InstallStep::kBackupWritten, i)) << i;  // those with an old file
  EXPECT_TRUE(has(InstallStep::kFilesDone, 0));  // before the version record
  EXPECT_TRUE(has(InstallStep::kRecorded, 0));
  EXPECT_EQ(steps.back(), Step(InstallStep::kEndFlagWritten, 0));
}

TEST(InstallFaults, AKilledInstallIsFinishedByTheNextStart) {
  size_t total = StepsOfACleanInstall().size();
  for (size_t k = 0; k < total; ++k) {
    update_test::UpdaterClient client;
    Prepare(client);
    ASSERT_TRUE(client.RunKilledAt(k)) << "step " << k;
    vm_update::RunResult result = client.Run();
    EXPECT_EQ(result.outcome, vm_update::RunOutcome::kInstallEnded) << "step " << k;
    EXPECT_EQ(result.endFlag, 1) << "step " << k;
    ExpectInstalled(client, "killed at step " + std::to_string(k));
    // A further start finds nothing to finish and installs nothing again.
    EXPECT_EQ(client.Run().outcome, vm_update::RunOutcome::kRefused) << "step " << k;
    ExpectInstalled(client, "started again after step " + std::to_string(k));
  }
}

TEST(InstallFaults, AFinishingRunKilledInTurnIsFinishedByTheStartAfter) {
  std::vector<Step> steps = StepsOfACleanInstall();
  // Killed halfway (the second file replaced), then every step of the
  // finishing run killed in turn.
  size_t halfway = static_cast<size_t>(
      std::find(steps.begin(), steps.end(), Step(InstallStep::kReplaced, 2)) - steps.begin());
  ASSERT_LT(halfway, steps.size());
  size_t killed = 0;
  for (size_t k = 0;; ++k) {
    update_test::UpdaterClient client;
    Prepare(client);
    ASSERT_TRUE(client.RunKilledAt(halfway));
    if (!client.RunKilledAt(k)) {
      ExpectInstalled(client, "finishing run not killed");
      break;
    }
    ++killed;
    EXPECT_EQ(client.Run().endFlag, 1) << "step " << k;
    ExpectInstalled(client, "finishing run killed at step " + std::to_string(k));
  }
  EXPECT_GT(killed, 8u);  // the rest of the files, the record, the end
}

TEST(InstallFaults, FileBackOverAKilledInstallPutsTheOldFilesBack) {
  size_t total = StepsOfACleanInstall().size();
  for (size_t k = 0; k < total; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    update_test::UpdaterClient client;
    Prepare(client);
    ASSERT_TRUE(client.RunKilledAt(k));
    long result = velmora_update::DoFileBack(client.dir());
    EXPECT_TRUE(result == 0 || result == 1) << result;
    EXPECT_EQ(ReadFile(client.Host("a.so")), "old a");
    EXPECT_EQ(ReadFile(client.Host("lib/b.so")), "old b");
    EXPECT_EQ(ReadFile(client.Host("version.vm")), kOldVersion);
    EXPECT_FALSE(Exists(client.Host("UpdateBackFile")));
    EXPECT_FALSE(update::JournalExists(client.dir()));
    EXPECT_EQ(update::ReadInstalledRecord(client.dir()), k + 2 < total ? "" : "2.1");
    EXPECT_EQ(client.LeftoverTemporaries(), std::vector<std::string>());
  }
}

}  // namespace
