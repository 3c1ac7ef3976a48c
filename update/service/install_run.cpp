// The install run: the package is checked against the pinned key and the
// installed version, unpacked into UpdateFile, and every listed file is
// backed up into UpdateBackFile and replaced under the install journal;
// the installed version is recorded and the result goes to endFlag. An
// install cut short is finished from its journal.
#include "run_update.h"

#include "below_folder.h"
#include "config_store.h"
#include "file_steps.h"
#include "install_journal.h"
#include "installed_version.h"
#include "package_unpack.h"
#include "service_log.h"
#include "update_check.h"
#include "version_compare.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vm_update {
namespace {

constexpr char kLogSource[] = "install_run.cpp";
constexpr char kTempSuffix[] = ".updating";

int Win32(int err) { return static_cast<int>(w32::Win32ErrorFromErrno(err)); }

// The description's list. A name that could leave UpdateFile, a path that
// could leave the client folder or name the updater's own files, text the
// journal cannot hold, or a path that does not fit its buffer refuses the
// whole list, so nothing of a bad list is installed.
bool ReadList(const ClientPaths& paths, int total, std::vector<update::JournalEntry>* list) {
  for (int i = 1; i <= total; ++i) {
    update::JournalEntry f;
    update::ReadUpdateConfig("fileName_" + std::to_string(i), &f.name);
    update::ReadUpdateConfig("filePath_" + std::to_string(i), &f.path);
    SLOG("文件名是：%s", f.name.c_str());
    SLOG("文件路径是：%s", f.path.c_str());
    bool safe = update::IsSafeEntryName(f.name) && update::IsSafeEntryName(f.path) &&
                f.path.back() != '\\' && f.path.back() != '/' && update::JournalSafe(f.name) &&
                update::JournalSafe(f.path) && !update::IsUpdaterStatePath(f.path);
    if (!safe || !FitsBuffer(paths.dir + "UpdateFile\\" + f.name) || !FitsBuffer(paths.dir + f.path) ||
        !FitsBuffer(paths.dir + "UpdateBackFile\\" + f.path)) {
      SLOG("文件：%d, %s更新失败,错误码：%d", i, f.name.c_str(), static_cast<int>(ERROR_INVALID_NAME));
      SLOG("Error:listed file %d leaves the client folder; nothing is installed", i);
      return false;
    }
    list->push_back(f);
  }
  return true;
}

RunResult StopWithoutInstall(const RunHooks& hooks, RunOutcome outcome) {
  hooks.sleepMs(100);
  SLOG("关闭服务");
  hooks.stopOwnService();
  return {outcome, 0};
}

// One install, fresh or resumed from its journal. Every client file is
// reached below the client folder without following links.
class Installer {
 public:
  Installer(const ClientPaths& paths, const RunHooks& hooks) : paths_(paths), hooks_(hooks) {}

  // Opens the client folder; false (logged) when it cannot be.
  bool OpenClientFolder() {
    int err = 0;
    root_ = update::OpenBaseFolder(w32::ToHostPath(paths_.dir), &err);
    if (!root_.valid()) SLOG("Error:client folder cannot be opened: %d", Win32(err));
    return root_.valid();
  }

  // UpdateFile, where the package is unpacked, must be a real folder.
  bool UpdateFolderIsReal() const {
    int err = 0;
    if (update::OpenFolderBelow(root_.get(), "UpdateFile", false, &err).valid()) return true;
    SLOG("Error:UpdateFile is not a folder of the client folder: %d", Win32(err));
    return false;
  }

  // Writes the journal of `list`, then installs it.
  RunResult Start(const std::string& version, std::vector<update::JournalEntry> list) {
    journal_.version = version;
    journal_.files = std::move(list);
    Reach(InstallStep::kUnpacked);
    if (!writer_.Begin(paths_.dir, journal_)) {
      // Nothing has been touched: the run ends as a failed replacement.
      SLOG("Error:install journal cannot be written: %d", Win32(errno));
      update::RemoveJournal(paths_.dir);
      return Finish(2, false);
    }
    Reach(InstallStep::kJournalWritten);
    return InstallRemaining();
  }

  // Ends a run that touched no client file (no journal was written).
  RunResult EndUntouched(int result) { return Finish(result, true); }

  // Goes on from the journal read at the start of the run.
  RunResult Resume(const update::Journal& journal) {
    journal_ = journal;
    SLOG("unfinished install of version %s found: finishing it", journal_.version.c_str());
    if (!writer_.Reopen(paths_.dir)) {
      SLOG("Error:install journal cannot be continued: %d", Win32(errno));
      return StopWithoutInstall(hooks_, RunOutcome::kJournalUnreadable);
    }
    if (journal_.ended) return Finish(journal_.ended, true);
    std::string recorded = update::ReadInstalledRecord(paths_.dir);
    if (update::ParseVersion(recorded) && update::ParseVersion(journal_.version) &&
        update::CompareVersions(recorded, journal_.version) >= 0)
      return Finish(1, true);
    return InstallRemaining();
  }

 private:
  void Reach(InstallStep step, int file = 0) const {
    if (hooks_.reached) hooks_.reached(step, file);
  }

  RunResult InstallRemaining() {
    for (size_t n = 0; n < journal_.files.size(); ++n) {
      int i = static_cast<int>(n + 1);
      update::JournalEntry& f = journal_.files[n];
      if (f.state == update::JournalEntry::kReplaced) {
        update::RemoveFileBelow(root_.get(), "UpdateFile\\" + f.name);  // left by a cut-short run
        continue;
      }
      int result = InstallOne(i, &f);
      if (result != 0) return Finish(result, false);
    }
    Reach(InstallStep::kFilesDone);
    hooks_.sleepMs(200);
    return Finish(1, false);
  }

  // Backs up (unless the journal says it is done) and replaces file i:
  // 0 done, 2 not replaced, 3 not backed up.
  int InstallOne(int i, update::JournalEntry* f) {
    std::string source = paths_.dir + "UpdateFile\\" + f->name;
    std::string destination = paths_.dir + f->path;
    SLOG("原路径是：%s", source.c_str());
    SLOG("目的路径是：%s", destination.c_str());
    // The folder is the destination's parent: the file's name may occur
    // earlier in the path too.
    SLOG("拷贝文件所在的目录是：%s", ParentFolder(destination).c_str());
    std::string folderPart, leaf;
    update::SplitLeaf(f->path, &folderPart, &leaf);
    int err = 0;
    if (f->state == update::JournalEntry::kPending) {
      int backup = BackUp(i, *f, folderPart, leaf);
      if (backup < 0) return RefusedReplace(i, *f, -backup);
      if (backup > 0) return 3;
      f->state = update::JournalEntry::kBackedUp;
      Reach(InstallStep::kBackedUp, i);
    }
    update::UniqueFd folder = update::OpenFolderBelow(root_.get(), folderPart, true, &err);
    update::UniqueFd from;
    if (folder.valid()) from = update::OpenFileBelow(root_.get(), "UpdateFile\\" + f->name, &err);
    bool copied = false;
    if (from.valid()) {
      struct stat st;
      mode_t mode = 0644;
      if (update::ExistsIn(folder.get(), leaf, &st) && S_ISREG(st.st_mode)) mode = st.st_mode;
      else if (fstat(from.get(), &st) == 0) mode = st.st_mode;
      copied = update::ReplaceInFolder(folder.get(), leaf, from.get(), mode, kTempSuffix, &err,
                                       [&] { Reach(InstallStep::kCopyWritten, i); });
    }
    if (copied) SLOG("文件：%d, %s更新成功", i, f->name.c_str());
    else SLOG("文件：%d, %s更新失败,错误码：%d", i, f->name.c_str(), Win32(err));
    if (copied) {
      if (!writer_.Replaced(i)) {
        // The source must stay for a later run to redo this file.
        SLOG("Error:install journal cannot be written: %d", Win32(errno));
        return 2;
      }
      f->state = update::JournalEntry::kReplaced;
      Reach(InstallStep::kReplaced, i);
    }
    DeleteSource(i, *f);
    return copied ? 0 : 2;
  }

  // 0 backed up (or nothing to back up) and journaled; 3 the backup
  // failed; -errno the destination's folder cannot be reached or made.
  int BackUp(int i, const update::JournalEntry& f, const std::string& folderPart,
             const std::string& leaf) {
    int err = 0;
    bool made = false;
    update::UniqueFd folder = update::OpenFolderBelow(root_.get(), folderPart, false, &err);
    if (!folder.valid() && err == ENOENT) {
      // A new folder: nothing in it to back up.
      folder = update::OpenFolderBelow(root_.get(), folderPart, true, &err, &made);
      if (folder.valid()) SLOG("文件夹创建成功");
      else SLOG("返回值为：%d", Win32(err));
    }
    if (!folder.valid()) return -err;
    bool original = false;
    if (!made) {
      std::string backupPath = paths_.dir + "UpdateBackFile\\" + f.path;
      SLOG("备份路径是：%s", backupPath.c_str());
      bool madeBackup = false;
      update::UniqueFd backupFolder = update::OpenFolderBelow(
          root_.get(), "UpdateBackFile\\" + folderPart, true, &err, &madeBackup);
      if (madeBackup) SLOG("文件夹创建成功");
      struct stat st {};
      if (backupFolder.valid() && !update::ExistsIn(folder.get(), leaf, &st)) {
        SLOG("文件：%d, %s不存在原文件", i, f.name.c_str());
      } else if (S_ISLNK(st.st_mode)) {
        std::string target;
        if (!update::ReadLinkIn(folder.get(), leaf, &target, &err) ||
            !update::ReplaceWithLink(backupFolder.get(), leaf, target, kTempSuffix, &err)) {
          SLOG("文件：%d, %s备份失败,错误码：%d", i, f.name.c_str(), Win32(err));
          return 3;
        }
        SLOG("文件：%d, %s备份成功", i, f.name.c_str());
        original = true;
      } else {
        update::UniqueFd old;
        if (backupFolder.valid()) {
          old = update::UniqueFd(openat(folder.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
          if (!old.valid()) err = errno;
        }
        if (!old.valid() ||
            !update::ReplaceInFolder(backupFolder.get(), leaf, old.get(), st.st_mode, kTempSuffix,
                                     &err, [&] { Reach(InstallStep::kBackupWritten, i); })) {
          SLOG("文件：%d, %s备份失败,错误码：%d", i, f.name.c_str(), Win32(err));
          return 3;
        }
        SLOG("文件：%d, %s备份成功", i, f.name.c_str());
        original = true;
      }
    }
    if (!writer_.Backup(i, original)) {
      // Never replaced while the journal cannot tell where its backup is.
      SLOG("Error:install journal cannot be written: %d", Win32(errno));
      SLOG("文件：%d, %s备份失败,错误码：%d", i, f.name.c_str(), Win32(errno));
      return 3;
    }
    return 0;
  }

  int RefusedReplace(int i, const update::JournalEntry& f, int err) {
    SLOG("文件：%d, %s更新失败,错误码：%d", i, f.name.c_str(), Win32(err));
    DeleteSource(i, f);
    return 2;
  }

  void DeleteSource(int i, const update::JournalEntry& f) {
    std::string relative = "UpdateFile\\" + f.name;
    int err = 0;
    std::string folderPart, leaf;
    update::SplitLeaf(relative, &folderPart, &leaf);
    update::UniqueFd folder = update::OpenFolderBelow(root_.get(), folderPart, false, &err);
    if (folder.valid() && unlinkat(folder.get(), leaf.c_str(), 0) == 0) {
      SLOG("文件：%d, %s删除成功", i, f.name.c_str());
      return;
    }
    SLOG("文件：%d, %s删除失败,错误码：%d", i, f.name.c_str(), Win32(folder.valid() ? errno : err));
  }

  // Ends the install with result r: the version recorded (r = 1) or the
  // end noted in the journal, temporaries and the download folder removed,
  // endFlag written, the journal closed. `resumed`: these steps may have
  // run in part before.
  RunResult Finish(int result, bool resumed) {
    if (result == 1) {
      if (update::WriteInstalledRecord(paths_.dir, journal_.version))
        SLOG("installed version recorded: %s", journal_.version.c_str());
      else
        SLOG("Error:installed version %s cannot be recorded", journal_.version.c_str());
      Reach(InstallStep::kRecorded);
    } else {
      if (!resumed) writer_.Ended(result);
      hooks_.sleepMs(500);
    }
    for (const update::JournalEntry& f : journal_.files) {
      update::RemoveFileBelow(root_.get(), f.path + kTempSuffix);
      update::RemoveFileBelow(root_.get(), "UpdateBackFile\\" + f.path + kTempSuffix);
    }
    CleanupUpdateFiles(paths_);
    update::WriteBusinessConfig("endFlag", std::to_string(result));
    if (result == 1) SLOG("将endFlag标记置为1，通知升级显示程序退出");
    else if (result == 2) SLOG("通知升级显示程序退出，2表示升级失败，拷贝升级文件出错");
    else SLOG("通知升级显示程序退出，3表示升级失败，备份文件出错");
    Reach(InstallStep::kEndFlagWritten);
    if (!update::RemoveJournal(paths_.dir)) SLOG("Error:install journal cannot be removed");
    hooks_.sleepMs(100);
    SLOG("关闭服务");
    hooks_.stopOwnService();
    hooks_.sleepMs(100);
    return {RunOutcome::kInstallEnded, result};
  }

  const ClientPaths& paths_;
  const RunHooks& hooks_;
  update::UniqueFd root_;
  update::Journal journal_;
  update::JournalWriter writer_;
};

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
  std::string installed = update::InstalledVersion(paths.dir);
  std::string version;
  update::UpdateCheck check = update::VerifyUpdate(hostInfo, hostZip, key, installed, &version);
  if (check != update::UpdateCheck::kOk) {
    SLOG("Error:update package refused: %s", update::UpdateCheckText(check));
    if (check == update::UpdateCheck::kNotNewer)
      SLOG("Error:package version %s, installed version %s", version.c_str(), installed.c_str());
    return StopWithoutInstall(hooks, RunOutcome::kRefused);
  }
  Installer installer(paths, hooks);
  if (!installer.OpenClientFolder() || !installer.UpdateFolderIsReal()) {
    SLOG("update.zip解压失败");
    return StopWithoutInstall(hooks, RunOutcome::kUnpackFailed);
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
  std::vector<update::JournalEntry> list;
  if (!ReadList(paths, total, &list)) return installer.EndUntouched(2);
  return installer.Start(version, std::move(list));
}

RunResult ResumeInstall(const ClientPaths& paths, const RunHooks& hooks) {
  update::Journal journal;
  update::JournalRead read = update::ReadJournal(paths.dir, &journal);
  if (read != update::JournalRead::kOk) {
    // Kept, with the backups, for VM_DoFileBack to restore and close.
    SLOG("Error:install journal %s cannot be read; nothing is installed",
         update::JournalPath(paths.dir).c_str());
    update::WriteBusinessConfig("endFlag", "2");
    return StopWithoutInstall(hooks, RunOutcome::kJournalUnreadable);
  }
  Installer installer(paths, hooks);
  if (!installer.OpenClientFolder()) return StopWithoutInstall(hooks, RunOutcome::kJournalUnreadable);
  return installer.Resume(journal);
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
