/*
 * Builds a throwaway client folder and runs the updater on it inside the test process. Config
 * writes the flags, Stage puts a signed package into UpdateFile, and Run or RunKilledAt carries
 * out the update; tests then look at the files, Flag and the stop count. key_ ties the steps
 * together: the configuration pins its public half and Stage signs with its private half.
 */
#include "updater_client.h"

#include "config_store.h"
#include "update_check.h"
#include "zip_maker.h"

#include <ck_test/test_env.h>
#include <w32/path.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>

namespace update_test {

UpdaterClient::UpdaterClient() {
  host_ = ck_test::MakeTempDir("client");
  for (const char* sub : {"/config", "/UpdateFile", "/UpdateService"}) mkdir((host_ + sub).c_str(), 0755);
  dir_ = w32::ToWindowsPathUtf8(host_) + "\\";
  key_ = MakeKeyPair();
  // updateFileFlag "1" asks for an install, so a test can stage a package and run it without
  // calling Config.
  Config("1", "0");
  WriteFile(host_ + "/version.vm", "client\r\n2.0\r\n");
}

void UpdaterClient::Config(const std::string& updateFileFlag, const std::string& endFlag,
                           const std::string& url1, const std::string& url2) {
  WriteFile(host_ + "/config/VMconfig.xml",
            "<VM_bussiness><url1>" + url1 + "</url1><url2>" + url2 + "</url2><updateFileFlag>" +
                updateFileFlag + "</updateFileFlag><endFlag>" + endFlag + "</endFlag><updateKey>" +
                key_.publicBase64 + "</updateKey></VM_bussiness>");
}

// key_ stays as it is, so Stage still signs with the original key while the configuration pins
// another one or none.
void UpdaterClient::ConfigWithKey(const std::string& updateFileFlag, const std::string& key) {
  WriteFile(host_ + "/config/VMconfig.xml",
            "<VM_bussiness><url1/><url2/><updateFileFlag>" + updateFileFlag +
                "</updateFileFlag><endFlag>0</endFlag><updateKey>" + key +
                "</updateKey></VM_bussiness>");
}

std::string UpdaterClient::Flag(const char* key) const {
  // The path is shared by the whole process and another client may have set it, so it is set again
  // on each call.
  update::SetBusinessConfigPath(dir_ + "config\\VMconfig.xml");
  std::string value;
  update::ReadBusinessConfig(key, &value);
  return value;
}

void UpdaterClient::Stage(const ZipEntries& entries, const FileList& files,
                          const std::string& version) {
  mkdir((host_ + "/UpdateFile").c_str(), 0755);  // an install removes it
  std::string zip = host_ + "/UpdateFile/Update.zip";
  // The archive has to be finished before the description below hashes it.
  MakeZip(zip, entries);
  Entries description = {{"version", version},
                         {"md5", update::Md5OfFile(zip)},
                         {"sha256", update::Sha256OfFile(zip)},
                         {"fileTotal", std::to_string(files.size())}};
  for (size_t i = 0; i < files.size(); ++i) {
    // The list counts from 1: files[0] becomes fileName_1 and filePath_1.
    description.emplace_back("fileName_" + std::to_string(i + 1), files[i].first);
    description.emplace_back("filePath_" + std::to_string(i + 1), files[i].second);
  }
  WriteFile(host_ + "/UpdateFile/UpdateInfo.xml", SignedDescription(description, key_));
}

void UpdaterClient::StageSignedBy(const ZipEntries& entries, const FileList& files,
                                  const KeyPair& signer) {
  KeyPair pinned = key_;
  // The swap lasts only while Stage signs. The configuration keeps the pinned key, so the package
  // is signed correctly but by the wrong signer.
  key_ = signer;
  Stage(entries, files);
  key_ = pinned;
}

vm_update::RunResult UpdaterClient::Run(
    const std::function<void(vm_update::InstallStep, int)>& reached) {
  vm_update::RunHooks hooks;
  hooks.sleepMs = [](unsigned) {};
  hooks.stopOwnService = [this] { ++stops_; };
  hooks.limits.stallSeconds = 2;
  hooks.reached = reached;
  return vm_update::RunUpdate(Program(), hooks);
}

bool UpdaterClient::RunKilledAt(size_t step) {
  // The child works on a copy of this object, so its changes to members such as stops_ are lost;
  // only what it wrote to disk reaches the parent.
  pid_t pid = fork();
  if (pid == 0) {
    size_t count = 0;
    Run([&](vm_update::InstallStep, int) {
      // Compared before counting up, so step 0 dies at the first call. SIGKILL runs no
      // destructors, which leaves the disk as a crash would.
      if (count++ == step) raise(SIGKILL);
    });
    // Leaves without running the exit handlers the child inherited from the test program.
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::vector<std::string> UpdaterClient::LeftoverTemporaries() const {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host_)) {
    std::string ext = entry.path().extension().string();
    // extension() gives just the last suffix, so "Update.zip.part" is matched by ".part".
    if (ext == ".updating" || ext == ".unpack" || ext == ".part" || ext == ".tmp" || ext == ".restore")
      found.push_back(entry.path().string());
  }
  return found;
}

}  // namespace update_test
