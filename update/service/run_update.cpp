#include "run_update.h"

#include "config_store.h"
#include "install_journal.h"
#include "install_lock.h"
#include "service_log.h"

#include <chrono>
#include <thread>

namespace vm_update {
namespace {

constexpr char kLogSource[] = "run_update.cpp";
constexpr unsigned kLockWaitMs = 30000;

}  // namespace

RunHooks RunHooks::System() {
  RunHooks hooks;
  hooks.sleepMs = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  hooks.stopOwnService = [] {};
  return hooks;
}

RunResult RunUpdate(const std::string& program, const RunHooks& hooks) {
  ClientPaths paths;
  if (!MakeClientPaths(program, &paths) || !update::SetStorePathsFromClientFolder(paths.dir)) {
    // Without its client folder the updater can do nothing: it ends its
    // service rather than idling.
    if (program.find(kProgramMarker) == std::string::npos)
      SLOG("Error:client folder not found from %s", program.c_str());
    else
      SLOG("Error:client folder paths do not fit %d bytes: %s", static_cast<int>(kPathBufferSize),
           program.c_str());
    SLOG("关闭服务");
    hooks.stopOwnService();
    return {RunOutcome::kNoClientFolder, 0};
  }
  SLOG("当前exe路径是：%s", paths.program.c_str());
  SLOG("客户端目录为：%s", paths.dir.c_str());
  SLOG("客户端配置文件路径是：%s", paths.config.c_str());
  SLOG("升级包配置文件路径是：%s", paths.info.c_str());
  // One updater at a time: one that is still going down after a stop must
  // not work beside this one.
  update::InstallLock lock;
  if (!lock.Acquire(paths.dir, kLockWaitMs)) {
    SLOG("Error:another updater is at work in %s, or its lock cannot be made", paths.dir.c_str());
    SLOG("关闭服务");
    hooks.stopOwnService();
    return {RunOutcome::kBusy, 0};
  }
  // Once a run asks for its stop it touches no file: the lock goes first,
  // so the control finds the folder free as soon as the service is gone.
  RunHooks locked = hooks;
  locked.stopOwnService = [&] {
    lock.Release();
    hooks.stopOwnService();
  };
  if (update::JournalExists(paths.dir)) return ResumeInstall(paths, locked);
  int flag = 0;
  update::ReadBusinessConfigInt("updateFileFlag", &flag);
  if (flag == 1) return InstallRun(paths, locked);
  if (flag == 2) return DownloadRun(paths, locked);
  return {RunOutcome::kIdle, 0};
}

}  // namespace vm_update
