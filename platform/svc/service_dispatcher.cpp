// The service side of the manager: the dispatcher a service program hands
// its table to, the control handler it registers and the status it reports.
//
// The manager starts the program with the record it runs for in the
// environment; the dispatcher checks that the record names this very
// process, serves controls on a Unix socket in the record folder and writes
// each reported status there for QueryServiceStatus.
#include "service_record.h"

#include <w32/error.h>
#include <w32/svc.h>
#include <w32/unicode.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace w32::svc;

// How long the program waits for the manager to note its process after
// starting it (the manager does so right after the program is created).
constexpr auto kProcessRecordWait = std::chrono::seconds(2);
// How long a returning dispatcher lets ServiceMain finish.
constexpr auto kServiceMainGrace = std::chrono::seconds(1);
// How long a control request may take to arrive once connected.
constexpr int kRequestTimeoutMs = 5000;

// One dispatcher per process, as one service runs in its own process.
struct DispatcherState {
  std::mutex mutex;
  std::condition_variable mainDone;
  bool active = false;
  uintptr_t handle = 0;  // the SERVICE_STATUS_HANDLE of this run
  std::string key;
  LPHANDLER_FUNCTION handler = nullptr;
  LPHANDLER_FUNCTION_EX handlerEx = nullptr;
  void* context = nullptr;
  bool registered = false;
  bool stopped = false;
  bool mainReturned = false;
  SERVICE_STATUS status{};
  int wakeFd = -1;
};

DispatcherState& State() {
  static DispatcherState* state = new DispatcherState;  // outlives late ServiceMain threads
  return *state;
}

uintptr_t g_nextHandle = 0x5C000;

// Parses "<start id>:<key>" from the environment.
bool StartOfThisProcess(std::string* startId, std::string* key) {
  const char* value = std::getenv(kStartVariable);
  if (!value) return false;
  std::string text = value;
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  *startId = text.substr(0, colon);
  std::string k = text.substr(colon + 1), checked;
  if (!KeyOf(k, &checked) || checked != k) return false;
  *key = k;
  return true;
}

// True when the manager started this very process for the record. A child
// of the service inherits the variable but is not the process it noted.
bool StartedByManager(const std::string& startId, const std::string& key) {
  auto self = Identify(getpid());
  if (!self) return false;
  auto until = std::chrono::steady_clock::now() + kProcessRecordWait;
  for (;;) {
    if (!fs::exists(RecordDir(key) / "record")) return false;
    auto rec = ReadProcess(key);
    if (rec && rec->startId == startId)
      return rec->process.pid == self->pid && rec->process.startTime == self->startTime;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The arguments StartService passed, each ended by a NUL.
std::vector<std::string> StartArguments(const std::string& key) {
  std::ifstream in(RecordDir(key) / "arguments", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

void Wake(DispatcherState& s) {
  uint64_t one = 1;
  if (s.wakeFd >= 0) (void)!write(s.wakeFd, &one, sizeof one);
}

// Stores and publishes a status; the caller holds the lock.
bool ReportLocked(DispatcherState& s, const SERVICE_STATUS& status) {
  s.status = status;
  bool ok = WriteStatus(s.key, ReportedStatus{getpid(), status});
  if (status.dwCurrentState == SERVICE_STOPPED) {
    s.stopped = true;
    Wake(s);
  }
  return ok;
}

// Delivers one control to the handler, on this (the dispatcher's) thread.
ControlReply Deliver(DWORD control) {
  DispatcherState& s = State();
  ControlReply reply{};
  std::unique_lock<std::mutex> lock(s.mutex);
  reply.status = s.status;
  DWORD state = s.status.dwCurrentState;
  DWORD accepted = s.status.dwControlsAccepted;
  if (state == SERVICE_STOPPED) {
    reply.result = ERROR_SERVICE_NOT_ACTIVE;
    return reply;
  }
  bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
  if (!s.registered || (pending && control != SERVICE_CONTROL_INTERROGATE)) {
    reply.result = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    return reply;
  }
  bool acceptedHere = true;
  if (control == SERVICE_CONTROL_STOP) acceptedHere = accepted & SERVICE_ACCEPT_STOP;
  if (control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE)
    acceptedHere = accepted & SERVICE_ACCEPT_PAUSE_CONTINUE;
  if (!acceptedHere) {
    reply.result = ERROR_INVALID_SERVICE_CONTROL;
    return reply;
  }
  auto handler = s.handler;
  auto handlerEx = s.handlerEx;
  void* context = s.context;
  lock.unlock();
  DWORD result = NO_ERROR;
  if (handlerEx)
    result = handlerEx(control, 0, nullptr, context);
  else if (handler)
    handler(control);
  lock.lock();
  reply.result = result;
  reply.status = s.status;
  return reply;
}

// Answers one connection: the peer must be this user.
void Serve(int conn) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid()) return;
  ControlRequest request{};
  if (!ReadAll(conn, &request, sizeof request, kRequestTimeoutMs) || request.magic != kControlMagic)
    return;
  ControlReply reply = Deliver(request.control);
  WriteAll(conn, &reply, sizeof reply);
}

// Runs the table's service for the record and serves controls until it
// reports stopped. `names` are the table's service names; `runMain(i, args)`
// calls the i-th ServiceMain.
BOOL RunDispatcher(const std::vector<std::string>& names,
                   const std::function<void(size_t, const std::vector<std::string>&)>& runMain) {
  if (names.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string startId, key;
  if (!StartOfThisProcess(&startId, &key) || !StartedByManager(startId, key)) {
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
  }
  DispatcherState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.active) {
      SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
      return FALSE;
    }
    s.active = true;  // claimed; no handle is valid until it is issued below
    s.handle = 0;
  }
  // A program of its own process runs the entry of its name, else its first.
  size_t entry = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string k;
    if (KeyOf(names[i], &k) && k == key) {
      entry = i;
      break;
    }
  }
  auto record = ReadRecord(key);
  std::string name = record["name"];
  if (name.empty()) name = names[entry];
  DWORD type = static_cast<DWORD>(std::strtoul(record["type"].c_str(), nullptr, 10));
  if (type == 0) type = SERVICE_WIN32_OWN_PROCESS;

  int listenFd = ListenControl(key);
  int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (listenFd < 0 || wakeFd < 0) {
    if (listenFd >= 0) close(listenFd);
    if (wakeFd >= 0) close(wakeFd);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.active = false;
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.handle = (g_nextHandle += 4);
    s.key = key;
    s.handler = nullptr;
    s.handlerEx = nullptr;
    s.context = nullptr;
    s.registered = false;
    s.stopped = false;
    s.mainReturned = false;
    s.wakeFd = wakeFd;
    SERVICE_STATUS pending{};
    pending.dwServiceType = type;
    pending.dwCurrentState = SERVICE_START_PENDING;
    pending.dwWaitHint = 2000;
    ReportLocked(s, pending);
  }

  std::vector<std::string> args{name};
  for (auto& a : StartArguments(key)) args.push_back(a);
  std::thread mainThread([&s, runMain, entry, args] {
    runMain(entry, args);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.mainReturned = true;
    // A ServiceMain that returns without a handler can never be controlled
    // or stopped: it ends the service, reported as hung in its start.
    if (!s.registered && !s.stopped) {
      SERVICE_STATUS st = s.status;
      st.dwCurrentState = SERVICE_STOPPED;
      st.dwControlsAccepted = 0;
      st.dwWin32ExitCode = ERROR_SERVICE_START_HANG;
      st.dwCheckPoint = st.dwWaitHint = 0;
      ReportLocked(s, st);
    }
    s.mainDone.notify_all();
  });

  for (;;) {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.stopped) break;
    }
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      uint64_t n;
      (void)!read(wakeFd, &n, sizeof n);
    }
    if (fds[0].revents & POLLIN) {
      int conn = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn >= 0) {
        Serve(conn);
        close(conn);
      }
    }
  }

  close(listenFd);
  // Unless the manager has started the service anew meanwhile, the socket
  // goes, and a service deleted while it ran goes now that it has stopped.
  auto rec = ReadProcess(key);
  if (rec && rec->startId == startId) {
    RemoveControl(key);
    std::error_code ec;
    if (fs::exists(RecordDir(key) / "deleted", ec)) fs::remove_all(RecordDir(key), ec);
  }

  std::unique_lock<std::mutex> lock(s.mutex);
  s.active = false;
  s.registered = false;
  s.handle = 0;
  s.wakeFd = -1;
  close(wakeFd);
  bool finished = s.mainDone.wait_for(lock, kServiceMainGrace, [&s] { return s.mainReturned; });
  lock.unlock();
  if (finished)
    mainThread.join();
  else
    mainThread.detach();  // as on Windows, the program may end while it still works
  return TRUE;
}

SERVICE_STATUS_HANDLE Register(const std::string& name, LPHANDLER_FUNCTION handler,
                               LPHANDLER_FUNCTION_EX handlerEx, void* context) {
  DispatcherState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.active || s.handle == 0) {
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return nullptr;
  }
  std::string key;
  if (!KeyOf(name, &key) || key != s.key) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  if (!handler && !handlerEx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  s.handler = handler;
  s.handlerEx = handlerEx;
  s.context = context;
  s.registered = true;
  return reinterpret_cast<SERVICE_STATUS_HANDLE>(s.handle);
}

std::string U8(LPCWSTR s) { return s ? w32::WideToUtf8(s) : std::string(); }

}  // namespace

extern "C" {

BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* table) {
  std::vector<std::string> names;
  std::vector<LPSERVICE_MAIN_FUNCTIONW> mains;
  for (; table && table->lpServiceName && table->lpServiceProc; ++table) {
    names.push_back(U8(table->lpServiceName));
    mains.push_back(table->lpServiceProc);
  }
  return RunDispatcher(names, [mains](size_t i, const std::vector<std::string>& args) {
    std::vector<std::wstring> wide;
    for (auto& a : args) wide.push_back(w32::Utf8ToWide(a));
    std::vector<LPWSTR> argv;
    for (auto& w : wide) argv.push_back(w.data());
    argv.push_back(nullptr);
    mains[i](static_cast<DWORD>(wide.size()), argv.data());
  });
}

BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table) {
  std::vector<std::string> names;
  std::vector<LPSERVICE_MAIN_FUNCTIONA> mains;
  for (; table && table->lpServiceName && table->lpServiceProc; ++table) {
    names.push_back(table->lpServiceName);
    mains.push_back(table->lpServiceProc);
  }
  return RunDispatcher(names, [mains](size_t i, const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<LPSTR> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    mains[i](static_cast<DWORD>(copy.size()), argv.data());
  });
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR name, LPHANDLER_FUNCTION handler) {
  return Register(U8(name), handler, nullptr, nullptr);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR name, LPHANDLER_FUNCTION handler) {
  return Register(name ? name : "", handler, nullptr, nullptr);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR name, LPHANDLER_FUNCTION_EX handler,
                                                    LPVOID context) {
  return Register(U8(name), nullptr, handler, context);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExA(LPCSTR name, LPHANDLER_FUNCTION_EX handler,
                                                    LPVOID context) {
  return Register(name ? name : "", nullptr, handler, context);
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status) {
  DispatcherState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.active || !handle || reinterpret_cast<uintptr_t>(handle) != s.handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (status->dwCurrentState < SERVICE_STOPPED || status->dwCurrentState > SERVICE_PAUSED) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (!ReportLocked(s, *status)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
