// The download run: UpdateInfo.xml from url1 and Update.zip from url2 into
// the UpdateFile folder, then updateFileFlag "1" for the install run.
#include "run_update.h"

#include "config_store.h"
#include "file_steps.h"
#include "service_log.h"

#include <w32/path.h>

#include <chrono>

namespace vm_update {
namespace {

constexpr char kLogSource[] = "download_run.cpp";

// Leaves updateFileFlag as it was, so the next start chooses the download run again.
RunResult StopAfterFailure(const RunHooks& hooks) {
  SLOG("关闭服务");
  hooks.stopOwnService();
  hooks.sleepMs(100);
  return {RunOutcome::kDownloadFailed, 0};
}

}  // namespace

int DownloadFile(const std::string& target, const std::string& address,
                 const update::DownloadLimits& limits) {
  // A steady clock keeps the measured time from going negative when the system time is changed.
  auto start = std::chrono::steady_clock::now();
  // The address comes first here, the reverse of this function's own order, and the Windows path
  // is converted for the host.
  update::DownloadResult result = update::DownloadFile(address, w32::ToHostPath(target), limits);
  if (!result.ok) {
    SLOG("download of %s failed: %s", update::LoggableUrl(address).c_str(), result.error.c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double bytes = static_cast<double>(result.bytes);
  if (bytes > 0) SLOG("Data downloaded: %0.0f bytes.\n", bytes);
  else SLOG("parameter CURLINFO_SIZE_DOWNLOAD return %d\n", 0);
  SLOG("Total download time: %0.3f sec.\n", seconds);
  // Both guards matter: zero seconds would divide by zero. For example, 2048000 bytes in 4 seconds
  // log as 500 kbyte/sec.
  if (bytes > 0 && seconds > 0) SLOG("Average download speed: %0.3f kbyte/sec.\n", bytes / seconds / 1024);
  return 0;
}

RunResult DownloadRun(const ClientPaths& paths, const RunHooks& hooks) {
  SLOG("升级包尚未下载");
  std::string url1, url2;
  update::ReadBusinessConfig("url1", &url1);
  update::ReadBusinessConfig("url2", &url2);
  if (!url1.empty() && !url2.empty()) {
    CreateFolderLogged(paths.updateFolder, "UpdateInfo文件夹创建成功");
    // The creation result is not used because an existing folder also gives a non-zero code. This
    // check decides instead, and it refuses a link, which could send the downloads outside the
    // client folder.
    if (!IsRealFolder(paths.updateFolder)) {
      SLOG("Error:UpdateFile is not a folder of the client folder");
      SLOG("配置文件UpdateInfo.xml下载失败");
      return StopAfterFailure(hooks);
    }
    SLOG("下载升级配置文件UpdateInfo.xml");
    SLOG("url1：%s", update::LoggableUrl(url1).c_str());
    SLOG("升级文件路径：%s", paths.info.c_str());
    // The qualification is needed: the limits argument would otherwise bring update::DownloadFile
    // into the lookup, with its two strings in the opposite order.
    if (vm_update::DownloadFile(paths.info, url1, hooks.limits) != 0) {
      SLOG("配置文件UpdateInfo.xml下载失败");
      return StopAfterFailure(hooks);
    }
    SLOG("下载升级包Update.zip");
    SLOG("url2：%s", update::LoggableUrl(url2).c_str());
    if (vm_update::DownloadFile(paths.zip, url2, hooks.limits) != 0) {
      SLOG("配置文件UpdateInfo.zip下载失败");
      return StopAfterFailure(hooks);
    }
  } else {
    SLOG("url1 length is：%d", static_cast<int>(url1.size()));
    SLOG("url2 length is：%d", static_cast<int>(url2.size()));
  }
  // Written before the stop, because RunUpdate's stop hook releases the install lock and the run
  // must touch no file after that. When both addresses are set, this line is reached only after
  // both downloads succeed.
  update::WriteBusinessConfig("updateFileFlag", "1");
  hooks.sleepMs(100);
  SLOG("关闭服务");
  hooks.stopOwnService();
  hooks.sleepMs(100);
  return {RunOutcome::kDownloaded, 0};
}

}  // namespace vm_update
