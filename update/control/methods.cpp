/*
 * Carries out the control's version, area code, address and update-start calls on files below the
 * client folder. Starting an update is a chain of decisions: an unfinished install comes first,
 * then a missing description, then the checks on the staged files, and only then a new install.
 * The configuration store keeps its path as shared state, so a path has to be set before values
 * are read or written.
 */
#include "methods.h"

#include "config_store.h"
#include "install_journal.h"
#include "line_files.h"
#include "staging.h"
#include "update_log.h"

#include <w32/path.h>

#include <sys/stat.h>

namespace velmora_update {
namespace {

constexpr char kLogSource[] = "VelmoraUpdateCtrl";
constexpr size_t kUrlLimit = 1023;  // bytes of each address, as the store keeps them

}  // namespace

std::string GetVersion(const std::string& dir) {
  ULOG("enter VM_GetVersion");
  std::string version = update::ReadVersion(dir + "version.vm");
  ULOG("leave VM_GetVersion");
  return version;
}

std::string GetAreaCode(const std::string& dir) {
  ULOG("enter VM_GetAreaCode");
  std::string code = update::ReadAreaCode(dir + "set.ini");
  ULOG("leave VM_GetAreaCode");
  return code;
}

long SetDownloadUrl(const std::string& dir, const std::vector<std::string>& urls) {
  ULOG("enter VM_SetDownloadUrl");
  if (urls.size() != 2) {
    ULOG("VM_SetDownloadUrl: %d addresses, two expected", static_cast<int>(urls.size()));
    return -1;
  }
  // Both lengths are tested before anything is written, so an overlong second address leaves url1
  // as it was. 1023 bytes pass, 1024 are refused.
  if (urls[0].size() > kUrlLimit || urls[1].size() > kUrlLimit) {
    ULOG("VM_SetDownloadUrl: address too long");
    return -1;
  }
  if (!update::SetBusinessConfigPath(dir + "config\\VMconfig.xml")) {
    ULOG("VM_SetDownloadUrl: client folder path too long");
    return -1;
  }
  // Reported: a page must not believe an address was stored when it was not.
  bool stored = update::WriteBusinessConfig("url1", urls[0]);
  // The write stands to the left of `&&`, so url2 is attempted even when url1 failed, and one
  // failure is enough to report -1.
  stored = update::WriteBusinessConfig("url2", urls[1]) && stored;
  if (!stored) {
    ULOG("VM_SetDownloadUrl: the addresses could not be stored");
    return -1;
  }
  ULOG("leave VM_SetDownloadUrl");
  return 0;
}

void StartModule(const std::string& dir) {
  if (!update::SetBusinessConfigPath(dir + "config\\VMconfig.xml"))
    ULOG("client folder path too long for VMconfig.xml: %s", dir.c_str());
}

long StartUpdate(const std::string& dir, const ServiceStep& serviceStep) {
  std::string info = dir + "UpdateFile\\UpdateInfo.xml";
  // Must come before CheckPackage, which reads `md5` from this description without naming the
  // file.
  if (!update::SetUpdateConfigPath(info)) ULOG("VM_StartUpdate: client folder path too long");
  // Tested first because the path further down deletes UpdateBackFile, which an unfinished install
  // still needs.
  if (update::JournalExists(dir)) {
    // An install was cut short: the updater finishes it with its backups,
    // which stay.
    ULOG("an install was cut short; the updater finishes it");
    serviceStep(dir);
    return 1;
  }
  struct stat st;
  // Any stat failure, not just a missing file, counts as no description.
  if (stat(w32::ToHostPath(info).c_str(), &st) != 0) {
    update::WriteBusinessConfig("updateFileFlag", "2");
    ULOG("升级文件夹不存在");
    ULOG("系统需要升级，但升级包尚未下载完成，启动升级服务");
    serviceStep(dir);
    return 2;
  }
  ULOG("UpdateInfo.xml已经存在");
  // A refused description stays on disk; only a refused package leads to the staged files being
  // removed.
  if (!CheckDescription(info)) return 0;
  ULOG("UpdateInfo.xml存在，且文件信息完整");
  if (!CheckPackage(dir)) {
    RemoveStagedUpdate(dir);
    return 0;
  }
  update::WriteBusinessConfig("updateFileFlag", "1");
  // DoFileBack restores whatever it finds in this tree, so files left from an earlier install
  // would otherwise be mixed with the next backup. It goes before the service step, which may
  // start the updater.
  DeleteFolderTree(dir + "UpdateBackFile");
  serviceStep(dir);
  ULOG("系统需要升级，升级包已下载完成，退出客户端");
  return 1;
}

}  // namespace velmora_update
