/*
 * Checks a staged update, restores files from the backup tree and waits for the updater's result.
 * The package check goes from a cheap hash comparison to signature and version, and stops at the
 * first refusal. Restoring works below an opened root folder, cleans up after an interrupted
 * install, then puts files back one at a time and drops the backup only when all succeeded. The
 * detect loop talks to the updater only through `endFlag` in the configuration store.
 */
#include "staging.h"

#include "below_folder.h"
#include "config_store.h"
#include "install_journal.h"
#include "install_lock.h"
#include "installed_version.h"
#include "update_check.h"
#include "update_log.h"

#include <w32/error.h>
#include <w32/path.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace velmora_update {
namespace {

constexpr char kLogSource[] = "staging.cpp";

// Uses lstat, so a link to a folder is not a folder here. The walks below therefore never descend
// through a link and out of the tree.
bool IsFolder(const std::string& hostPath) {
  struct stat st;
  return lstat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every file below `folder`, depth first in enumeration order.
void CollectFiles(const std::string& folder, std::vector<std::string>* files) {
  DIR* d = opendir(folder.c_str());
  // A folder that cannot be opened adds no files and raises no error.
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string child = folder + "/" + name;
    // Links land in the list as files; RestoreOne recreates them as links.
    if (IsFolder(child)) CollectFiles(child, files);
    else files->push_back(child);
  }
  closedir(d);
}

// Copies UpdateBackFile/<relative> over <relative> through a temporary
// renamed into place, so a failed copy never leaves the target
// half-written; neither side is reached through a link.
bool RestoreOne(int root, const std::string& relative, int* error) {
  std::string folderPart, leaf;
  update::SplitLeaf(relative, &folderPart, &leaf);
  update::UniqueFd backupFolder =
      update::OpenFolderBelow(root, "UpdateBackFile/" + folderPart, false, error);
  update::UniqueFd folder = update::OpenFolderBelow(root, folderPart, false, error);
  struct stat st;
  if (!backupFolder.valid() || !folder.valid()) return false;
  // Also fills `st`, which decides between link and file below and supplies the mode for the
  // restored copy.
  if (!update::ExistsIn(backupFolder.get(), leaf, &st)) {
    *error = ENOENT;
    return false;
  }
  if (S_ISLNK(st.st_mode)) {  // a link was backed up as a link
    std::string target;
    return update::ReadLinkIn(backupFolder.get(), leaf, &target, error) &&
           update::ReplaceWithLink(folder.get(), leaf, target, ".restore", error);
  }
  // O_NOFOLLOW makes the open fail if the name has become a link since the look-up above.
  update::UniqueFd from(openat(backupFolder.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from.valid()) {
    *error = errno;
    return false;
  }
  return update::ReplaceInFolder(folder.get(), leaf, from.get(), st.st_mode, ".restore", error);
}

// Contents go first because rmdir removes only an empty folder. Links are unlinked and their
// targets left alone, and an entry that cannot be deleted keeps its parent folders in place too.
void DeleteHostTree(const std::string& folder) {
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string child = folder + "/" + name;
      if (IsFolder(child)) DeleteHostTree(child);
      else unlink(child.c_str());
    }
    closedir(d);
  }
  rmdir(folder.c_str());
}

}  // namespace

bool CheckDescription(const std::string& infoPath) {
  std::ifstream in(w32::ToHostPath(infoPath), std::ios::binary);
  if (!in) {
    ULOG("Error:%d,Open updateInfo.xml fail！", errno);
    return false;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.empty()) {
    ULOG("Error:updateInfo.xml no content");
    return false;
  }
  size_t n = data.size();
  // One matching byte is enough, so this is only a rough filter: "hello" plus a newline passes,
  // since its second-last byte is "o". The size tests protect a one-byte file, and data[n - 1] is
  // valid because empty data has already been refused.
  bool looksXml = data[0] == '<' || (n >= 2 && data[1] == '?') || (n >= 2 && data[n - 2] == 'o') ||
                  data[n - 1] == '>';
  if (!looksXml) {
    ULOG("Error:updateInfo.xml data err");
    return false;
  }
  return true;
}

bool CheckPackage(const std::string& dir) {
  std::string zip = w32::ToHostPath(dir + "UpdateFile\\Update.zip");
  std::string info = w32::ToHostPath(dir + "UpdateFile\\UpdateInfo.xml");
  std::string md5 = update::Md5OfFile(zip);
  ULOG("md5 is:%s", md5.c_str());
  // An MD5 in hex has 32 digits, so any other length means the package could not be hashed.
  if (md5.size() != 32) {
    ULOG("Error:getmd5value failed:length %d", static_cast<int>(md5.size()));
    return false;
  }
  std::string configMd5;
  bool read = update::ReadUpdateConfig("md5", &configMd5);
  ULOG("config md5 is:%s", configMd5.c_str());
  // Equal lengths are required here because the loop indexes both strings with one counter.
  if (!read || configMd5.size() != md5.size()) return false;
  // Only the configured digit is lowered, so "A" in the description matches "a", and Md5OfFile has
  // to deliver lower case.
  for (size_t i = 0; i < md5.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(configMd5[i])) != md5[i]) return false;
  // Downloaded code is installed only when signed by the pinned key, and
  // only when newer than what the updater last installed and version.vm.
  std::string key;
  update::ReadBusinessConfig("updateKey", &key);
  std::string installed = update::InstalledVersion(dir);
  std::string version;
  update::UpdateCheck check = update::VerifyUpdate(info, zip, key, installed, &version);
  // Every result other than kOk refuses the package. The version numbers are logged just for
  // kNotNewer, where they explain the refusal.
  if (check != update::UpdateCheck::kOk) {
    ULOG("Error:update package refused: %s", update::UpdateCheckText(check));
    if (check == update::UpdateCheck::kNotNewer)
      ULOG("Error:package version %s, installed version %s", version.c_str(), installed.c_str());
    return false;
  }
  return true;
}

void RemoveStagedUpdate(const std::string& dir) {
  if (update::UpdaterAtWork(dir)) {
    ULOG("the updater is at work: the staged update files are left to it");
    return;
  }
  for (const char* name : {"UpdateInfo.xml", "Update.zip", "UpdateInfo.xml.part", "Update.zip.part"}) {
    std::string path = dir + "UpdateFile\\" + name;
    // A name that is not there is passed over without a log line, as not all four need exist.
    if (unlink(w32::ToHostPath(path).c_str()) == 0) ULOG("%s删除成功", path.c_str());
  }
}

void DeleteFolderTree(const std::string& folder) { DeleteHostTree(w32::ToHostPath(folder)); }

long DoFileBack(const std::string& dir) {
  ULOG("enter VM_DoFileBack");
  std::string backup = dir + "UpdateBackFile";
  std::string hostBackup = w32::ToHostPath(backup);
  // Also gives 2 when UpdateBackFile is a link, since IsFolder does not follow it.
  if (!IsFolder(hostBackup)) {
    ULOG("NO file");
    return 2;
  }
  // Comes before the first change on disk, so that restoring does not compete with an updater
  // replacing the same files.
  if (update::UpdaterAtWork(dir)) {
    ULOG("Error:the updater is at work; nothing is restored");
    return 1;
  }
  int error = 0;
  update::UniqueFd root = update::OpenBaseFolder(w32::ToHostPath(dir), &error);
  if (!root.valid()) {
    ULOG("Error:client folder cannot be opened: %d", static_cast<int>(w32::Win32ErrorFromErrno(error)));
    return 1;
  }
  // An install cut short may have left half-written copies beside its files.
  update::Journal journal;
  if (update::ReadJournal(dir, &journal) == update::JournalRead::kOk) {
    // Must run before CollectFiles: a leftover ".updating" copy in the backup tree would otherwise
    // be listed and restored as a file of its own. Both the client folder and the backup tree are
    // cleaned.
    for (const update::JournalEntry& f : journal.files) {
      update::RemoveFileBelow(root.get(), f.path + ".updating");
      update::RemoveFileBelow(root.get(), "UpdateBackFile\\" + f.path + ".updating");
    }
  }
  std::vector<std::string> files;
  CollectFiles(hostBackup, &files);
  int counter = 1;
  for (const std::string& file : files) {
    // Cuts off the backup folder and the slash after it: with /c/UpdateBackFile as the folder,
    // /c/UpdateBackFile/bin/a.dll becomes bin/a.dll, which is also the target path below the root.
    std::string relative = file.substr(hostBackup.size() + 1);
    std::string windowsName = backup + "\\" + relative;
    // The first failure ends the run. Files already restored stay restored, and the backup tree
    // and journal remain, so the call can be repeated.
    if (!RestoreOne(root.get(), relative, &error)) {
      ULOG("文件：%d, %s更新失败,错误码：%d", counter, windowsName.c_str(),
           static_cast<int>(w32::Win32ErrorFromErrno(error)));
      return 1;
    }
    ULOG("文件：%d, %s更新成功", counter, windowsName.c_str());
    ++counter;
  }
  // Reached only when no restore failed; from here the backup is no longer needed.
  DeleteHostTree(hostBackup);
  // Restored: an install that was cut short is over.
  if (update::JournalExists(dir) && !update::RemoveJournal(dir))
    ULOG("Error:install journal cannot be removed");
  return files.empty() ? 1 : 0;
}

DetectClock DetectClock::System() {
  DetectClock clock;
  clock.nowMs = [] {
    // A steady clock keeps the timeout right when the system time is changed during the wait.
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
  };
  clock.sleepMs = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return clock;
}

// Reads the flag before the first sleep, so a result that is already there returns at once. With
// exact 500 ms sleeps, the twentieth ends at 10000 ms, which is not above the limit, so the loop
// makes 21 reads and gives up after about 10.5 s.
int RunDetectWorker(const DetectClock& clock) {
  unsigned long long start = clock.nowMs();
  for (;;) {
    std::string flag;
    // `flag` is new in each round. A read that yields no known value leaves `result` at -1 and the
    // polling goes on.
    update::ReadBusinessConfig("endFlag", &flag);
    ULOG("flag is %s", flag.c_str());
    int result = -1;
    if (flag == "1") {
      ULOG("升级成功");
      result = 0;
    } else if (flag == "2") {
      ULOG("升级失败，拷贝文件出错");
      result = 1;
    } else if (flag == "3") {
      ULOG("升级失败，备份文件出错");
      result = 2;
    }
    if (result >= 0) {
      // "0" matches none of the values above, so the next detection does not report this result
      // again. A timeout leaves the flag untouched.
      update::WriteBusinessConfig("endFlag", "0");
      return result;
    }
    clock.sleepMs(500);
    if (clock.nowMs() - start > 10000) {
      ULOG("Detect timeout");
      return 3;
    }
  }
}

}  // namespace velmora_update
