// A service program for the dispatcher tests:
//   w32_test_service <mode> <service name> [go file]
// Modes:
//   block       runs until stopped (accepts stop, pause and continue)
//   return      reports running and returns from ServiceMain at once
//   stop-only   as block, accepting stop alone
//   slow-start  stays start pending until the go file exists
//   crash       reports running, then the process dies
//   self-stop   stops its own service through the manager, and deletes
//               it once the dispatcher has returned
//   no-handler  returns from ServiceMain without registering a handler
//   linger      as block, the process staying 500 ms after the dispatcher
//               has returned
//   narrow      as block, through the 8-bit table and an extended handler
//               (user control 201 is answered "not implemented")
// What it sees is written to stdout, which the manager sends to output.log.
#include <w32/error.h>
#include <w32/svc.h>
#include <w32/unicode.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kServiceSpecificError = 1066;  // ERROR_SERVICE_SPECIFIC_ERROR
constexpr DWORD kExitCode = 42;

std::string g_mode;
std::wstring g_name;
std::string g_goFile;
SERVICE_STATUS_HANDLE g_handle = nullptr;
SERVICE_STATUS g_status{};
std::mutex g_mutex;
std::condition_variable g_stoppedCv;
bool g_stopped = false;
std::thread::id g_dispatcherThread;

void Report(DWORD state) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted =
      g_mode == "stop-only" ? SERVICE_ACCEPT_STOP : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
  if (state == SERVICE_START_PENDING || state == SERVICE_STOPPED) g_status.dwControlsAccepted = 0;
  if (state == SERVICE_STOPPED) {
    g_status.dwWin32ExitCode = kServiceSpecificError;
    g_status.dwServiceSpecificExitCode = kExitCode;
    g_stopped = true;
    g_stoppedCv.notify_all();
  }
  g_status.dwCheckPoint = state == SERVICE_START_PENDING ? 1 : 0;
  g_status.dwWaitHint = state == SERVICE_START_PENDING ? 5000 : 0;
  if (!SetServiceStatus(g_handle, &g_status)) std::printf("report failed %u\n", GetLastError());
}

void WINAPI Handler(DWORD control) {
  std::printf("control %u on %s\n", control,
              std::this_thread::get_id() == g_dispatcherThread ? "dispatcher thread" : "other thread");
  switch (control) {
    case SERVICE_CONTROL_STOP:
      Report(SERVICE_STOP_PENDING);
      Report(SERVICE_STOPPED);
      break;
    case SERVICE_CONTROL_PAUSE:
      Report(SERVICE_PAUSED);
      break;
    case SERVICE_CONTROL_CONTINUE:
      Report(SERVICE_RUNNING);
      break;
    default:
      Report(g_status.dwCurrentState);
  }
}

int g_contextMarker;

DWORD WINAPI HandlerEx(DWORD control, DWORD, LPVOID, LPVOID context) {
  if (context != &g_contextMarker) std::printf("wrong context\n");
  if (control == 201) return ERROR_CALL_NOT_IMPLEMENTED;
  Handler(control);
  return NO_ERROR;
}

void StopOwnService() {
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE svc = OpenServiceW(scm, g_name.c_str(), SERVICE_ALL_ACCESS);
  SERVICE_STATUS st{};
  BOOL ok = ControlService(svc, SERVICE_CONTROL_STOP, &st);
  std::printf("own stop %d state %u\n", ok, st.dwCurrentState);
  CloseServiceHandle(svc);
  CloseServiceHandle(scm);
}

void WINAPI ServiceMain(DWORD argc, LPWSTR* argv) {
  std::printf("main %u", argc);
  for (DWORD i = 0; i < argc; ++i) std::printf(" %s", w32::WideToUtf8(argv[i]).c_str());
  std::printf("\n");
  if (g_mode == "no-handler") return;

  std::wstring wrong = g_name + L"_other";
  SetLastError(0);
  if (!RegisterServiceCtrlHandlerW(wrong.c_str(), Handler))
    std::printf("wrong name %u\n", GetLastError());
  g_handle = g_mode == "narrow"
                 ? RegisterServiceCtrlHandlerExA(w32::WideToUtf8(g_name).c_str(), HandlerEx,
                                                 &g_contextMarker)
                 : RegisterServiceCtrlHandlerW(g_name.c_str(), Handler);
  if (!g_handle) {
    std::printf("register failed %u\n", GetLastError());
    return;
  }
  SERVICE_STATUS bad{SERVICE_WIN32_OWN_PROCESS, 99, 0, 0, 0, 0, 0};
  if (!SetServiceStatus(g_handle, &bad)) std::printf("bad state %u\n", GetLastError());
  Report(SERVICE_START_PENDING);
  if (g_mode == "slow-start")
    while (!std::filesystem::exists(g_goFile))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Report(SERVICE_RUNNING);
  if (g_mode == "crash") {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    _exit(7);
  }
  if (g_mode == "self-stop") {
    StopOwnService();
    return;
  }
  if (g_mode == "return") return;
  std::unique_lock<std::mutex> lock(g_mutex);
  g_stoppedCv.wait(lock, [] { return g_stopped; });
}

void WINAPI ServiceMainA(DWORD argc, LPSTR* argv) {
  std::vector<std::wstring> wide;
  for (DWORD i = 0; i < argc; ++i) wide.push_back(w32::Utf8ToWide(argv[i]));
  std::vector<LPWSTR> wargv;
  for (auto& w : wide) wargv.push_back(w.data());
  ServiceMain(argc, wargv.data());
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 3) return 2;
  g_mode = argv[1];
  g_name = w32::Utf8ToWide(argv[2]);
  if (argc > 3) g_goFile = argv[3];
  g_dispatcherThread = std::this_thread::get_id();
  std::wstring tableName = g_name;
  SERVICE_TABLE_ENTRYW table[] = {{tableName.data(), ServiceMain}, {nullptr, nullptr}};
  std::string narrowName = argv[2];
  SERVICE_TABLE_ENTRYA narrowTable[] = {{narrowName.data(), ServiceMainA}, {nullptr, nullptr}};
  SetLastError(0);
  BOOL ok = g_mode == "narrow" ? StartServiceCtrlDispatcherA(narrowTable)
                               : StartServiceCtrlDispatcherW(table);
  std::printf("dispatcher %d %u\n", ok, ok ? 0u : GetLastError());
  if (g_mode == "linger") std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (ok && g_mode == "self-stop") {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE svc = OpenServiceW(scm, g_name.c_str(), SERVICE_ALL_ACCESS);
    BOOL deleted = svc && DeleteService(svc);
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    std::printf("deleted own service %d\n", deleted);
  }
  return ok ? 0 : 3;
}
