// Test helper: a client folder for the updater's runs, with VMconfig.xml
// pinning a test key, version.vm, and signed packages staged in UpdateFile.
#pragma once

#include "run_update.h"
#include "signing.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace update_test {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;
// (fileName_i, filePath_i) in list order.
using FileList = std::vector<std::pair<std::string, std::string>>;

class UpdaterClient {
 public:
  UpdaterClient();

  // VMconfig.xml with these values (the pinned key unless `key` is given).
  void Config(const std::string& updateFileFlag, const std::string& endFlag,
              const std::string& url1 = "", const std::string& url2 = "");
  void ConfigWithKey(const std::string& updateFileFlag, const std::string& key);
  std::string Flag(const char* key) const;

  // Update.zip of `entries` and an UpdateInfo.xml listing `files`, signed
  // by `signer` (the pinned key by default).
  void Stage(const ZipEntries& entries, const FileList& files, const std::string& version = "2.1");
  void StageSignedBy(const ZipEntries& entries, const FileList& files, const KeyPair& signer);

  // One run with pauses skipped; counts the stops of the own service.
  // `reached` sees every install step.
  vm_update::RunResult Run(
      const std::function<void(vm_update::InstallStep, int)>& reached = {});
  // One run in a child process that is killed (SIGKILL, as a crash) when
  // it reaches its step number `step` (0 the first); false when the run
  // ended before that step.
  bool RunKilledAt(size_t step);

  std::string Host(const std::string& relative) const { return host_ + "/" + relative; }
  const std::string& host() const { return host_; }
  const std::string& dir() const { return dir_; }
  std::string Program() const { return dir_ + "UpdateService\\VM_Update"; }
  int stops() const { return stops_; }
  const KeyPair& key() const { return key_; }
  // Files whose names end with a temporary suffix, anywhere below the folder.
  std::vector<std::string> LeftoverTemporaries() const;

 private:
  std::string host_, dir_;
  KeyPair key_;
  int stops_ = 0;
};

}  // namespace update_test
