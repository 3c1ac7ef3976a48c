/*
 * Registers the updater program as a service and starts it. An existing registration is stopped,
 * deleted and created anew, so that the stored command matches the present client folder. Each
 * step opens its own handle and closes it before the next, with short fixed pauses between them.
 * Failures are logged and not returned.
 */
#include "service_step.h"

#include "sc_handle.h"
#include "update_log.h"

#include <w32/error.h>
#include <w32/svc.h>
#include <w32/unicode.h>

#include <chrono>
#include <thread>

namespace velmora_update {
namespace {

const char kLogSource[] = "VelmoraUpdateCtrl";

// Blocks the calling thread. A reinstall waits three times, 300 ms in all; a first install waits
// once, 100 ms.
void Pause100() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

using update::ScHandle;

SC_HANDLE OpenUpdater() {
  ScHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!scm.get()) return nullptr;
  // The caller owns the returned handle. It stays usable after the manager handle closes at the
  // end of this function.
  return OpenServiceW(scm.get(), kServiceName, SERVICE_ALL_ACCESS);
}

void Create(const std::wstring& program) {
  ScHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!scm.get()) {
    ULOG("Error:OpenSCManager失败");
    return;
  }
  // Runs as the calling user: there is no local system account here.
  std::wstring command = L"\"" + program + L"\"";
  // The program path is quoted because a client folder may contain spaces, and an unquoted command
  // could be split at the first one.
  ScHandle svc(CreateServiceW(scm.get(), kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
                              SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr,
                              nullptr, nullptr, nullptr, nullptr));
  if (!svc.get()) ULOG("Error:%d服务注册失败", static_cast<int>(GetLastError()));
}

// Stopping and deleting use separate handles in separate scopes. DeleteService only marks the
// service; the entry disappears once the service has stopped and its open handles are closed, so
// the handle must be gone before Create reuses the name.
void StopAndDelete() {
  {
    ScHandle svc(OpenUpdater());
    if (svc.get()) {
      ULOG("服务停止成功");
      SERVICE_STATUS st{};
      ControlService(svc.get(), SERVICE_CONTROL_STOP, &st);
    } else {
      ULOG("Error:%d, 服务停止失败", static_cast<int>(GetLastError()));
    }
  }
  ULOG("停止服务");
  Pause100();
  {
    ScHandle svc(OpenUpdater());
    if (svc.get()) {
      ULOG("服务卸载成功");
      DeleteService(svc.get());
    } else {
      ULOG("Error:%d, 服务卸载失败", static_cast<int>(GetLastError()));
    }
  }
  ULOG("卸载服务");
  Pause100();
}

bool Running(SC_HANDLE svc) {
  SERVICE_STATUS st{};
  return ControlService(svc, SERVICE_CONTROL_PAUSE, &st) ||
         ControlService(svc, SERVICE_CONTROL_CONTINUE, &st);
}

}  // namespace

const wchar_t kServiceName[] = L"VM_OCX_Update";

// Returns nothing, so StartUpdate gives the same result code whether or not the service came up.
void InstallAndStartService(const std::string& dir) {
  std::wstring program = w32::Utf8ToWide(dir) + L"UpdateService\\VM_Update.exe";
  bool exists;
  {
    // The inner scope closes this handle at once; kept open, it would hold up the deletion in
    // StopAndDelete.
    ScHandle svc(OpenUpdater());
    exists = svc.get() != nullptr;
  }
  if (exists) {
    ULOG("升级服务已经注册");
    StopAndDelete();
    Create(program);
    ULOG("重新注册服务");
  } else {
    ULOG("升级服务没有注册");
    ULOG("注册服务:%s", w32::WideToUtf8(program).c_str());
    Create(program);
  }
  Pause100();
  // Opened afresh, because the service may just have been deleted and created again.
  ScHandle svc(OpenUpdater());
  if (svc.get() && Running(svc.get())) {
    ULOG("升级服务已经启动");
    return;
  }
  ULOG("升级服务未启动，启动升级服务");
  if (!svc.get()) {
    ULOG("Error:%d服务启动失败", static_cast<int>(GetLastError()));
    return;
  }
  StartServiceW(svc.get(), 0, nullptr);
}

}  // namespace velmora_update
