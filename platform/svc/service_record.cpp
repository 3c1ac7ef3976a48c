// The record folder of a service, shared by the manager and the service's
// own process.
#include "service_record.h"

#include <w32/path.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace w32::svc {

// Keeps a service's state as small text files in one folder per key and merges them into the
// answer a caller gets. Observe is where they meet: the pid file names the process, /proc tells
// whether it still runs, and the status file counts only when its pid agrees. WriteProcess and
// WriteStatus go through WriteFileAtomically, and their readers return nullopt for a file that is
// absent or does not parse. The control socket lies in the same folder and is opened by one helper
// for both ends. RecordDir joins the key as given, so it has to be one that KeyOf produced.
fs::path ServicesDir() { return fs::path(w32::W32Root()) / "services"; }

fs::path RecordDir(const std::string& key) { return ServicesDir() / key; }

// Names that differ only in the case of ASCII letters share one record: "Spooler" and "SPOOLER"
// both give "spooler". The limit of 256 counts bytes, and `key` is left untouched when the name is
// refused.
bool KeyOf(const std::string& name, std::string* key) {
  if (name.empty() || name.size() > 256 || name == "." || name == "..") return false;
  // Control characters would break the record's lines.
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  key->clear();
  for (char c : name) key->push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return true;
}

bool WriteFileAtomically(const fs::path& path, const std::string& text) {
  // The temporary name carries the writer's pid and thread so that two
  // writers never share one.
  std::ostringstream tmpName;
  tmpName << path.filename().string() << "." << getpid() << "." << gettid() << ".tmp";
  // The temporary file sits in the target's own folder because rename can replace a file in one
  // step only within one file system.
  fs::path tmp = path.parent_path() / tmpName.str();
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text.data(), text.size());
  // close comes first in the expression so that the descriptor is released even after a failed
  // write. Its own error counts too, since a write error may surface only there.
  ok = close(fd) == 0 && ok;
  if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

namespace {

// State letter and start time (clock ticks since boot) from /proc/<pid>/stat.
bool ReadStat(pid_t pid, char* state, unsigned long long* startTime) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The command name in parentheses may hold blanks and parentheses.
  auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  // The rest starts behind the last parenthesis: for "12 (a (b) c) S 1" it is " S 1", so the first
  // field read is number 3.
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Fields after the name: 3 state ... 22 start time.
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    if (i == 3) *state = field.empty() ? '?' : field[0];
    if (i == 22) {
      *startTime = std::strtoull(field.c_str(), nullptr, 10);
      return true;
    }
  }
  return false;
}

// A missing file reads as empty text, which then fails to parse in ReadProcess and ReadStatus.
std::string ReadSmallFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::map<std::string, std::string> ReadRecord(const std::string& key) {
  std::map<std::string, std::string> rec;
  std::ifstream in(RecordDir(key) / "record");
  std::string line;
  while (std::getline(in, line)) {
    // Only the first '=' splits, so "command=app --x=1" keeps "app --x=1" as its value. A line
    // without one is skipped, and a repeated field keeps its last value.
    auto eq = line.find('=');
    if (eq != std::string::npos) rec[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return rec;
}

std::optional<ProcessId> Identify(pid_t pid) {
  char state = '?';
  unsigned long long start = 0;
  if (pid <= 0 || !ReadStat(pid, &state, &start)) return std::nullopt;
  return ProcessId{pid, start};
}

bool IsAlive(const ProcessId& process) {
  if (process.pid <= 0) return false;
  char state = '?';
  unsigned long long start = 0;
  if (!ReadStat(process.pid, &state, &start)) return false;
  if (start != process.startTime) return false;  // the id was given to another process
  // A zombie still has its stat entry with the same start time, so the state has to be looked at
  // as well.
  if (state == 'Z' || state == 'X') {
    waitpid(process.pid, nullptr, WNOHANG);  // reaps it when it is our own child
    return false;
  }
  return true;
}

std::optional<ProcessRecord> ReadProcess(const std::string& key) {
  std::istringstream in(ReadSmallFile(RecordDir(key) / "pid"));
  ProcessRecord rec;
  long pid = 0;
  // The start id is read as one word and must not contain blanks.
  if (!(in >> pid >> rec.process.startTime >> rec.startId) || pid <= 0) return std::nullopt;
  rec.process.pid = static_cast<pid_t>(pid);
  return rec;
}

bool WriteProcess(const std::string& key, const ProcessRecord& record) {
  std::ostringstream out;
  out << record.process.pid << " " << record.process.startTime << " " << record.startId << "\n";
  return WriteFileAtomically(RecordDir(key) / "pid", out.str());
}

std::optional<ReportedStatus> ReadStatus(const std::string& key) {
  std::istringstream in(ReadSmallFile(RecordDir(key) / "status"));
  ReportedStatus r;
  long pid = 0;
  SERVICE_STATUS& s = r.status;
  // The order must match WriteStatus. Fewer than eight numbers make the whole status unusable, not
  // partly filled.
  if (!(in >> pid >> s.dwServiceType >> s.dwCurrentState >> s.dwControlsAccepted >>
        s.dwWin32ExitCode >> s.dwServiceSpecificExitCode >> s.dwCheckPoint >> s.dwWaitHint))
    return std::nullopt;
  r.pid = static_cast<pid_t>(pid);
  return r;
}

bool WriteStatus(const std::string& key, const ReportedStatus& reported) {
  const SERVICE_STATUS& s = reported.status;
  std::ostringstream out;
  out << reported.pid << " " << s.dwServiceType << " " << s.dwCurrentState << " "
      << s.dwControlsAccepted << " " << s.dwWin32ExitCode << " " << s.dwServiceSpecificExitCode
      << " " << s.dwCheckPoint << " " << s.dwWaitHint << "\n";
  return WriteFileAtomically(RecordDir(key) / "status", out.str());
}

Observed Observe(const std::string& key) {
  Observed o;
  auto rec = ReadRecord(key);
  DWORD type = SERVICE_WIN32_OWN_PROCESS;
  if (rec.count("type")) type = static_cast<DWORD>(std::strtoul(rec["type"].c_str(), nullptr, 10));
  auto proc = ReadProcess(key);
  if (proc) {
    o.pid = proc->process.pid;
    o.alive = IsAlive(proc->process);
  }
  auto reported = ReadStatus(key);
  // A status from an earlier run may still lie in the folder. With 300 in the pid file and 250 in
  // the status file, it is ignored and the process counts as having no dispatcher.
  bool own = reported && proc && reported->pid == proc->process.pid;
  o.dispatcher = own;
  o.status.dwServiceType = type;
  if (o.alive) {
    if (own) {
      o.status = reported->status;
    } else {
      // A program without a dispatcher runs until it ends or is stopped.
      o.status.dwCurrentState = SERVICE_RUNNING;
      o.status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    }
    return o;
  }
  // Of a dead process's report only exit codes can be carried over. Accepted controls, check point
  // and wait hint stay 0, and the type comes from the record.
  o.status.dwCurrentState = SERVICE_STOPPED;
  if (own) {
    // A last report of STOPPED with codes 1066 and 42 passes both on. A last report of RUNNING
    // means the end was not announced.
    if (reported->status.dwCurrentState == SERVICE_STOPPED) {
      o.status.dwWin32ExitCode = reported->status.dwWin32ExitCode;
      o.status.dwServiceSpecificExitCode = reported->status.dwServiceSpecificExitCode;
    } else {
      o.status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;  // it died without stopping
    }
  }
  return o;
}

namespace {

// Fills `addr` for the record's socket. A folder path too long for a socket
// address is reached through a descriptor of the folder, held in `dirFd`.
bool ControlAddress(const std::string& key, sockaddr_un* addr, int* dirFd) {
  *dirFd = -1;
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string path = (RecordDir(key) / "control.sock").string();
  // The comparison is >= because the terminating zero must fit as well: an array of 108 bytes
  // takes a path of at most 107.
  if (path.size() >= sizeof addr->sun_path) {
    *dirFd = open(RecordDir(key).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*dirFd < 0) return false;
    path = "/proc/self/fd/" + std::to_string(*dirFd) + "/control.sock";
  }
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

namespace {

// A socket bound and listening (`listening`) or connected to the record's
// address; -1 on failure.
int OpenControl(const std::string& key, bool listening) {
  sockaddr_un addr;
  int dirFd = -1;
  if (!ControlAddress(key, &addr, &dirFd)) return -1;
  auto sa = reinterpret_cast<sockaddr*>(&addr);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // bind creates the socket file, so chmod can only follow it. listen comes last, so no client can
  // connect before the mode is set.
  bool ok = fd >= 0 && (listening ? bind(fd, sa, sizeof addr) == 0 &&
                                        chmod(addr.sun_path, 0600) == 0 && listen(fd, 8) == 0
                                  : connect(fd, sa, sizeof addr) == 0);
  // The address may lead through this descriptor, so it stays open until bind, chmod or connect
  // has used the path.
  if (dirFd >= 0) close(dirFd);
  if (!ok && fd >= 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

int ListenControl(const std::string& key) {
  // bind fails when the file already exists, so a socket left by an earlier run has to go first.
  RemoveControl(key);
  return OpenControl(key, true);
}

int ConnectControl(const std::string& key) { return OpenControl(key, false); }

void RemoveControl(const std::string& key) {
  std::error_code ec;
  fs::remove(RecordDir(key) / "control.sock", ec);
}

bool WriteAll(int fd, const void* data, size_t size) {
  auto p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    // WriteFileAtomically passes a plain file, on which send fails with ENOTSOCK.
    if (n < 0 && errno == ENOTSOCK) n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size, int timeoutMs) {
  auto p = static_cast<char*>(data);
  while (size > 0) {
    pollfd pfd{fd, POLLIN, 0};
    // The timeout bounds each wait, not the whole call: data arriving in two pieces may take
    // nearly twice as long.
    int r = poll(&pfd, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // An end of stream before `size` bytes is a failure, and `data` may then be partly filled.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace w32::svc
