// The service control manager: records under $W32_ROOT/services, services
// started as processes of their own session (posix_spawn, no shell).
#include "service_record.h"

#include <w32/error.h>
#include <w32/path.h>
#include <w32/svc.h>
#include <w32/unicode.h>

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ScObject {
  bool manager = false;
  std::string key;  // lower-case service name
};

std::mutex g_mutex;
std::map<uintptr_t, std::shared_ptr<ScObject>> g_handles;
uintptr_t g_next = 0x100;

SC_HANDLE Issue(std::shared_ptr<ScObject> obj) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_next += 4;
  g_handles[g_next] = std::move(obj);
  return reinterpret_cast<SC_HANDLE>(g_next);
}

std::shared_ptr<ScObject> Find(SC_HANDLE h, bool manager) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == g_handles.end() || it->second->manager != manager) return nullptr;
  return it->second;
}

using namespace w32::svc;

bool Exists(const std::string& key) { return fs::exists(RecordDir(key) / "record"); }

bool MarkedForDelete(const std::string& key) {
  std::error_code ec;
  return fs::exists(RecordDir(key) / "deleted", ec);
}

// Removes a record marked for deletion once its service has stopped.
void ReapDeleted(const std::string& key) {
  std::error_code ec;
  if (MarkedForDelete(key) && !IsActive(Observe(key))) fs::remove_all(RecordDir(key), ec);
}

// Splits a command line the way programs split theirs: blanks separate,
// double quotes group.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) args.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur.push_back(c);
      any = true;
    }
  }
  if (any) args.push_back(cur);
  return args;
}

// A named X.exe that does not exist runs X, as the loader's name rule does.
std::string ProgramPath(const std::string& windowsPath) {
  std::string host = w32::ToHostPath(windowsPath);
  if (!fs::exists(host) && host.size() > 4) {
    std::string ext = host.substr(host.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".exe") host.resize(host.size() - 4);
  }
  return host;
}

void FillStatus(const std::string& key, LPSERVICE_STATUS status) {
  if (status) *status = Observe(key).status;
}

// A fresh id for one start, so the started program can tell that the
// manager's note of its process is about this start.
std::string NewStartId() {
  std::random_device rd;
  std::ostringstream out;
  out << std::hex << rd() << rd() << std::hex << getpid();
  return out.str();
}

// The environment of a service program: ours, with the record it runs for.
std::vector<std::string> ServiceEnvironment(const std::string& startId, const std::string& key) {
  std::vector<std::string> env;
  std::string prefix = std::string(kStartVariable) + "=";
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.push_back(*e);
  env.push_back(prefix + startId + ":" + key);
  return env;
}

// Stops a program that has no dispatcher: SIGTERM, then SIGKILL after 2 s.
void Terminate(const std::string& key, pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && Observe(key).alive; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (Observe(key).alive) kill(pid, SIGKILL);
  for (int i = 0; i < 50 && Observe(key).alive; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// How long StartService waits for the started program's dispatcher. A
// program that has none by then runs as a plain program: running while its
// process lives, stopped by signals.
constexpr auto kDispatcherWait = std::chrono::seconds(1);

// Waits, as Windows' StartService does, until the program's dispatcher has
// reported its first status, the program has ended, or the wait is over.
void WaitForDispatcher(const std::string& key, const ProcessId& process) {
  auto until = std::chrono::steady_clock::now() + kDispatcherWait;
  while (std::chrono::steady_clock::now() < until) {
    auto reported = ReadStatus(key);
    if ((reported && reported->pid == process.pid) || !IsAlive(process)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Controls a program may be sent: the standard ones and the user range.
bool SendableControl(DWORD control) {
  return (control >= SERVICE_CONTROL_STOP && control <= SERVICE_CONTROL_INTERROGATE) ||
         (control >= 6 && control <= 10) || (control >= 128 && control <= 255);
}

// How long the manager waits for a service's handler to answer.
constexpr int kControlTimeoutMs = 30000;

// Sends a control to the program's dispatcher and takes its answer.
BOOL SendToDispatcher(const std::string& key, DWORD control, LPSERVICE_STATUS status) {
  int fd = ConnectControl(key);
  ControlRequest request{kControlMagic, control};
  ControlReply reply{};
  bool ok = fd >= 0 && WriteAll(fd, &request, sizeof request) &&
            ReadAll(fd, &reply, sizeof reply, kControlTimeoutMs);
  if (fd >= 0) close(fd);
  if (!ok) {
    Observed now = Observe(key);
    if (status) *status = now.status;
    if (!IsActive(now) && control == SERVICE_CONTROL_STOP) return TRUE;  // gone meanwhile
    SetLastError(IsActive(now) ? ERROR_SERVICE_REQUEST_TIMEOUT : ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  if (status) *status = reply.status;
  if (reply.result != NO_ERROR) {
    SetLastError(reply.result);
    return FALSE;
  }
  return TRUE;
}

std::string U8(LPCWSTR s) { return s ? w32::WideToUtf8(s) : std::string(); }

// A manager handle and a service name usable as a record's folder.
bool CheckManagerAndName(SC_HANDLE manager, LPCWSTR name, std::string* key) {
  if (!Find(manager, true)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!name || !KeyOf(U8(name), key)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR, DWORD) {
  if (machine && *machine) {
    SetLastError(ERROR_ACCESS_DENIED);  // only this machine's manager is served
    return nullptr;
  }
  std::error_code ec;
  fs::create_directories(ServicesDir(), ec);
  if (ec) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto obj = std::make_shared<ScObject>();
  obj->manager = true;
  return Issue(obj);
}

SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR, DWORD access) {
  std::wstring m = machine ? w32::Utf8ToWide(machine) : std::wstring();
  return OpenSCManagerW(machine ? m.c_str() : nullptr, nullptr, access);
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD) {
  std::string key;
  if (!CheckManagerAndName(manager, name, &key)) return nullptr;
  ReapDeleted(key);
  if (!Exists(key)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  if (MarkedForDelete(key)) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return nullptr;
  }
  auto obj = std::make_shared<ScObject>();
  obj->key = key;
  return Issue(obj);
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) {
  if (!name) return OpenServiceW(manager, nullptr, access);
  return OpenServiceW(manager, w32::Utf8ToWide(name).c_str(), access);
}

SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD,
                         DWORD serviceType, DWORD startType, DWORD, LPCWSTR binaryPath,
                         LPCWSTR, DWORD*, LPCWSTR, LPCWSTR, LPCWSTR) {
  std::string key;
  if (!CheckManagerAndName(manager, name, &key)) return nullptr;
  std::string cmd = U8(binaryPath);
  if (cmd.empty() || cmd.find('\n') != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ReapDeleted(key);
  if (MarkedForDelete(key)) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return nullptr;
  }
  if (Exists(key)) {
    SetLastError(ERROR_SERVICE_EXISTS);
    return nullptr;
  }
  std::error_code ec;
  fs::create_directories(RecordDir(key), ec);
  fs::permissions(RecordDir(key), fs::perms::owner_all, ec);  // this user's alone
  std::string display = displayName ? U8(displayName) : U8(name);
  std::replace(display.begin(), display.end(), '\n', ' ');
  // Written whole under a temporary name, then renamed, so a record is never half there.
  std::ostringstream rec;
  rec << "name=" << U8(name) << "\ndisplay=" << display << "\ntype=" << serviceType
      << "\nstart=" << startType << "\ncommand=" << cmd << "\n";
  if (!WriteFileAtomically(RecordDir(key) / "record", rec.str())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto obj = std::make_shared<ScObject>();
  obj->key = key;
  return Issue(obj);
}

SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCSTR binaryPath,
                         LPCSTR, DWORD*, LPCSTR, LPCSTR, LPCSTR) {
  std::wstring n = name ? w32::Utf8ToWide(name) : L"";
  std::wstring d = displayName ? w32::Utf8ToWide(displayName) : L"";
  std::wstring b = binaryPath ? w32::Utf8ToWide(binaryPath) : L"";
  return CreateServiceW(manager, name ? n.c_str() : nullptr, displayName ? d.c_str() : nullptr,
                        access, serviceType, startType, errorControl,
                        binaryPath ? b.c_str() : nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
}

BOOL DeleteService(SC_HANDLE service) {
  auto obj = Find(service, false);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!Exists(obj->key)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  if (MarkedForDelete(obj->key)) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return FALSE;
  }
  if (!WriteFileAtomically(RecordDir(obj->key) / "deleted", "1\n")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ReapDeleted(obj->key);  // a running service goes when it stops
  return TRUE;
}

BOOL StartServiceW(SC_HANDLE service, DWORD argc, LPCWSTR* argv) {
  auto obj = Find(service, false);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ReapDeleted(obj->key);
  if (!Exists(obj->key)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  if (MarkedForDelete(obj->key)) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return FALSE;
  }
  if (IsActive(Observe(obj->key))) {
    SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
    return FALSE;
  }
  auto args = SplitCommandLine(ReadRecord(obj->key)["command"]);
  if (args.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  args[0] = ProgramPath(args[0]);
  // The arguments go on the command line and, for the dispatcher, to
  // ServiceMain after the service's name.
  std::string startArgs;
  for (DWORD i = 0; argv && i < argc; ++i) {
    std::string a = U8(argv[i]);
    args.push_back(a);
    startArgs += a;
    startArgs.push_back('\0');
  }
  const std::string& key = obj->key;
  if (!WriteFileAtomically(RecordDir(key) / "arguments", startArgs)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::error_code ec;
  fs::remove(RecordDir(key) / "status", ec);  // the last run's
  RemoveControl(key);
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::string startId = NewStartId();
  std::vector<std::string> env = ServiceEnvironment(startId, key);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  std::string log = (RecordDir(obj->key) / "output.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Started by the manager, not by its caller: nothing else is inherited.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0].c_str(), &actions, &attr, cargs.data(), cenv.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Noted at once: the program's dispatcher waits for this note.
  ProcessRecord started{Identify(pid).value_or(ProcessId{pid, 0}), startId};
  if (!WriteProcess(key, started)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The program is detached from its starter: its end is collected at
  // once, whether or not the starter asks about the service again.
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  WaitForDispatcher(key, started.process);
  return TRUE;
}

BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv) {
  std::vector<std::wstring> wide;
  std::vector<LPCWSTR> ptrs;
  for (DWORD i = 0; argv && i < argc; ++i) wide.push_back(w32::Utf8ToWide(argv[i]));
  for (auto& w : wide) ptrs.push_back(w.c_str());
  return StartServiceW(service, static_cast<DWORD>(ptrs.size()), ptrs.data());
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  auto obj = Find(service, false);
  if (!obj || !status) {
    SetLastError(obj ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!Exists(obj->key)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  FillStatus(obj->key, status);
  ReapDeleted(obj->key);
  return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
  auto obj = Find(service, false);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!SendableControl(control)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string& key = obj->key;
  if (!Exists(key)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  Observed now = Observe(key);
  if (!IsActive(now)) {
    if (status) *status = now.status;
    ReapDeleted(key);
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  BOOL ok = TRUE;
  if (now.dispatcher) {
    ok = SendToDispatcher(key, control, status);
  } else if (control == SERVICE_CONTROL_STOP) {
    Terminate(key, now.pid);
    FillStatus(key, status);
  } else if (control == SERVICE_CONTROL_INTERROGATE) {
    FillStatus(key, status);
  } else {
    // A program without a dispatcher takes no other control.
    FillStatus(key, status);
    SetLastError(ERROR_INVALID_SERVICE_CONTROL);
    ok = FALSE;
  }
  ReapDeleted(key);
  return ok;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_handles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
