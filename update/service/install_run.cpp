// The install run: the package is checked against the pinned key, unpacked
// into UpdateFile, and every listed file is backed up into UpdateBackFile
// and replaced; the result goes to endFlag.
#include "run_update.h"

#include "config_store.h"
#include "file_steps.h"
#include "line_files.h"
#include "package_unpack.h"
#include "service_log.h"
#include "update_check.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>

#include <vector>

namespace vm_update {
namespace {

constexpr char kLogSource[] = "install_run.cpp";

struct ListedFile {
  std::string name;    // below UpdateFile
  std::string path;    // below <dir>
  std::string source;  // <dir>UpdateFile\name
  std::string destination;
  std::string backup;
};

// The description's list. A name that could leave UpdateFile, a path that
// could leave the client folder or a path that does not fit its buffer
// refuses the whole list, so nothing of a bad list is installed.
bool ReadList(const ClientPaths& paths, int total, std::vector<ListedFile>* list) {
  for (int i = 1; i <= total; ++i) {
    ListedFile f;
    update::ReadUpdateConfig("fileName_" + std::to_string(i), &f.name);
    update::ReadUpdateConfig("filePath_" + std::to_string(i), &f.path);
    SLOG("文件名是：%s", f.name.c_str());
    SLOG("文件路径是：%s", f.path.c_str());
    f.source = paths.dir + "UpdateFile\\" + f.name;
    f.destination = paths.dir + f.path;
    f.backup = paths.dir + "UpdateBackFile\\" + f.path;
    bool safe = update::IsSafeEntryName(f.name) && update::IsSafeEntryName(f.path) &&
                f.path.back() != '\\' && f.path.back() != '/';
    if (!safe || !FitsBuffer(f.source) || !FitsBuffer(f.destination) || !FitsBuffer(f.backup)) {
      SLOG("文件：%d, %s更新失败,错误码：%d", i, f.name.c_str(), static_cast<int>(ERROR_INVALID_NAME));
      SLOG("Error:listed file %d leaves the client folder; nothing is installed", i);
      return false;
    }
    list->push_back(f);
  }
  return true;
}

// Installs file `i`: 0 done, 2 not replaced, 3 not backed up.
int InstallOne(int i, const ListedFile& f) {
  SLOG("原路径是：%s", f.source.c_str());
  SLOG("目的路径是：%s", f.destination.c_str());
  // The folder is the destination's parent: the file's name may occur
  // earlier in the path too.
  std::string folder = ParentFolder(f.destination);
  SLOG("拷贝文件所在的目录是：%s", folder.c_str());
  if (!IsFolder(folder)) {
    CreateFolderLogged(folder, "文件夹创建成功");
  } else {
    SLOG("备份路径是：%s", f.backup.c_str());
    std::string backupFolder = ParentFolder(f.backup);
    if (!IsFolder(backupFolder)) CreateFolderLogged(backupFolder, "文件夹创建成功");
    if (!IsFile(f.destination) && !IsFolder(f.destination)) {
      SLOG("文件：%d, %s不存在原文件", i, f.name.c_str());
    } else {
      unsigned long error = 0;
      if (!CopyOver(f.destination, f.backup, &error)) {
        SLOG("文件：%d, %s备份失败,错误码：%d", i, f.name.c_str(), static_cast<int>(error));
        return 3;
      }
      SLOG("文件：%d, %s备份成功", i, f.name.c_str());
    }
  }
  unsigned long error = 0;
  bool copied = CopyOver(f.source, f.destination, &error);
  if (copied) SLOG("文件：%d, %s更新成功", i, f.name.c_str());
  else SLOG("文件：%d, %s更新失败,错误码：%d", i, f.name.c_str(), static_cast<int>(error));
  if (DeleteFileA(f.source.c_str())) SLOG("文件：%d, %s删除成功", i, f.name.c_str());
  else SLOG("文件：%d, %s删除失败,错误码：%d", i, f.name.c_str(), static_cast<int>(GetLastError()));
  return copied ? 0 : 2;
}

RunResult EndInstall(const ClientPaths& paths, const RunHooks& hooks, int result) {
  if (result != 1) hooks.sleepMs(500);
  CleanupUpdateFiles(paths);
  update::WriteBusinessConfig("endFlag", std::to_string(result));
  if (result == 1) SLOG("将endFlag标记置为1，通知升级显示程序退出");
  else if (result == 2) SLOG("通知升级显示程序退出，2表示升级失败，拷贝升级文件出错");
  else SLOG("通知升级显示程序退出，3表示升级失败，备份文件出错");
  hooks.sleepMs(100);
  SLOG("关闭服务");
  hooks.stopOwnService();
  hooks.sleepMs(100);
  return {RunOutcome::kInstallEnded, result};
}

RunResult StopWithoutInstall(const RunHooks& hooks, RunOutcome outcome) {
  hooks.sleepMs(100);
  SLOG("关闭服务");
  hooks.stopOwnService();
  return {outcome, 0};
}

}  // namespace

RunResult InstallRun(const ClientPaths& paths, const RunHooks& hooks) {
  hooks.sleepMs(2000);
  SLOG("升级包下载完成");
  std::string hostInfo = w32::ToHostPath(paths.info);
  std::string hostZip = w32::ToHostPath(paths.zip);
  // Checked again right before unpacking: the files may have changed since
  // the control staged them.
  std::string key;
  update::ReadBusinessConfig("updateKey", &key);
  update::UpdateCheck check =
      update::VerifyUpdate(hostInfo, hostZip, key, update::ReadVersion(paths.versionFile));
  if (check != update::UpdateCheck::kOk) {
    SLOG("Error:update package refused: %s", update::UpdateCheckText(check));
    return StopWithoutInstall(hooks, RunOutcome::kRefused);
  }
  update::UnpackResult unpacked = update::UnpackPackage(hostZip, w32::ToHostPath(paths.updateFolder));
  if (!unpacked.opened) {
    SLOG("update.zip解压失败");
    return StopWithoutInstall(hooks, RunOutcome::kUnpackFailed);
  }
  for (const std::string& entry : unpacked.failed) SLOG("update.zip entry skipped: %s", entry.c_str());
  SLOG("update.zip解压完成");

  int total = 0;
  update::ReadUpdateConfigInt("fileTotal", &total);
  CreateFolderLogged(paths.backFolder, "UpdateBackFile文件夹创建成功");
  std::vector<ListedFile> list;
  if (!ReadList(paths, total, &list)) return EndInstall(paths, hooks, 2);
  for (size_t n = 0; n < list.size(); ++n) {
    int result = InstallOne(static_cast<int>(n + 1), list[n]);
    if (result != 0) return EndInstall(paths, hooks, result);
  }
  hooks.sleepMs(200);
  return EndInstall(paths, hooks, 1);
}

void CleanupUpdateFiles(const ClientPaths& paths) {
  for (const std::string* file : {&paths.info, &paths.zip}) {
    if (file == &paths.zip) {
      SLOG("=======删除压缩包开始");
      SLOG("文件路径为：%s", paths.updateFolder.c_str());
    }
    if (DeleteFileA(file->c_str())) SLOG("%s删除成功", file->c_str());
    else SLOG("%s删除失败,错误码：%d", file->c_str(), static_cast<int>(GetLastError()));
  }
  SLOG("更新后删除文件夹UpdateFile：%s", paths.updateFolder.c_str());
  if (RemoveDirectoryA(paths.updateFolder.c_str())) SLOG("文件夹UpdateFile删除成功");
  else SLOG("文件夹UpdateFile删除失败,错误码：%d", static_cast<int>(GetLastError()));
}

}  // namespace vm_update
