/*
 * Runs the updater as a Windows service. ProgramMain hands the process to the dispatcher, which
 * starts ServiceMain; that registers the control handler, reports running and performs the update
 * run itself before it returns. The handler and ServiceMain share one status record and send it
 * through Report. Once the dispatcher returns, ProgramMain deletes the service entry.
 */
#include "service_main.h"

#include "run_update.h"
#include "sc_handle.h"
#include "service_log.h"

#include <w32/error.h>
#include <w32/module.h>

#include <mutex>
#include <string>

namespace vm_update {
namespace {

constexpr char kLogSource[] = "service_main.cpp";
constexpr char kServiceNameA[] = "VM_OCX_Update";

// The status record for the life of the process; the handler alone
// changes it once the service runs.
struct ServiceState {
  std::mutex lock;
  SERVICE_STATUS status{};
  SERVICE_STATUS_HANDLE handle = nullptr;
};

ServiceState& State() {
  static ServiceState state;
  return state;
}

// Takes the lock itself, so a caller must not hold it: std::mutex is not recursive. Gives false
// while no handler is registered, since the handle is still null.
bool Report(DWORD newState) {
  ServiceState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.status.dwCurrentState = newState;
  s.status.dwWin32ExitCode = 0;
  s.status.dwServiceSpecificExitCode = 0;
  s.status.dwCheckPoint = 0;
  s.status.dwWaitHint = 0;
  return s.handle && SetServiceStatus(s.handle, &s.status);
}

using update::ScHandle;

SC_HANDLE OpenOwnService(ScHandle* manager) {
  return manager->get() ? OpenServiceW(manager->get(), kServiceName, SERVICE_ALL_ACCESS) : nullptr;
}

std::string ProgramPath() {
  char path[1024] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that does not fit makes the call return the buffer size, so 1024 gives an empty string
  // instead of a cut path. A failed call returns 0 and gives an empty string too.
  return n < sizeof path ? std::string(path, n) : std::string();
}

}  // namespace

const wchar_t kServiceName[] = L"VM_OCX_Update";

void WINAPI ServiceCtrlHandler(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      if (!Report(SERVICE_STOPPED)) SLOG("SetServiceStatus in CmdControl in Switch Error !");
      return;
    case SERVICE_CONTROL_PAUSE:
      if (!Report(SERVICE_PAUSED)) SLOG("SetServiceStatus in CmdControl out Switch Error !");
      return;
    case SERVICE_CONTROL_CONTINUE:
      if (!Report(SERVICE_RUNNING)) SLOG("SetServiceStatus in CmdControl out Switch Error !");
      return;
    default: {
      DWORD current;
      {
        // The state is copied in a block of its own, so the lock is free again when Report takes
        // it. Other controls, such as an interrogation, are answered with the unchanged state.
        std::lock_guard<std::mutex> hold(State().lock);
        current = State().status.dwCurrentState;
      }
      if (!Report(current)) SLOG("SetServiceStatus in CmdControl out Switch Error !");
    }
  }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  ServiceState& s = State();
  {
    // Held across the registration, so a control that arrives at once waits in Report until the
    // handle is stored.
    std::lock_guard<std::mutex> hold(s.lock);
    s.status.dwServiceType = SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS;
    s.status.dwCurrentState = SERVICE_START_PENDING;
    s.status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    s.handle = RegisterServiceCtrlHandlerW(kServiceName, ServiceCtrlHandler);
  }
  if (!s.handle) {
    SLOG("RegisterServiceCtrlHandler Error!");
    return;
  }
  if (!Report(SERVICE_RUNNING)) {
    SLOG("SetServiceStatus in ServiceMain Error!");
    return;
  }
  RunHooks hooks = RunHooks::System();
  hooks.stopOwnService = StopOwnService;
  RunUpdate(ProgramPath(), hooks);
}

void StopOwnService() {
  ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  // A manager that did not open yields a null service as well, so one check covers both failures.
  ScHandle service(OpenOwnService(&manager));
  if (!service.get()) {
    SLOG("%s服务停止失败", kServiceNameA);
    return;
  }
  SLOG("%s服务停止成功", kServiceNameA);
  SERVICE_STATUS status{};
  ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
}

int ProgramMain() {
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(kServiceName), ServiceMain}, {nullptr, nullptr}};
  // Blocks while the service runs and returns after it has reported stopped.
  StartServiceCtrlDispatcherW(table);
  SLOG("卸载服务");
  ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ScHandle service(OpenOwnService(&manager));
  if (!service.get()) {
    SLOG("%s服务卸载失败", kServiceNameA);
    return 0;
  }
  // Windows only marks the entry here; it disappears when the last handle to it is closed.
  DeleteService(service.get());
  return 0;
}

}  // namespace vm_update
