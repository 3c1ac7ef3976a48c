// What the manager and a service's own process share: the record folder
// $W32_ROOT/services/<key>/ and the files in it.
//
//   record       name, display name, type, start type, command line
//   pid          "<pid> <start time> <start id>" of the running program
//   status       the program's last reported SERVICE_STATUS, with its pid
//   control.sock the program's dispatcher, taking controls
//   deleted      present once the service is marked for deletion
//
// Every file is written whole under a temporary name and renamed, so a
// reader never sees half of one.
#pragma once

#include <w32/svc.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace w32::svc {

// The environment variable through which StartService tells the program
// which record it runs for: "<start id>:<key>".
constexpr const char kStartVariable[] = "W32_SERVICE_START";

std::filesystem::path ServicesDir();
std::filesystem::path RecordDir(const std::string& key);

// Lower-case key of a service name usable as a folder name; false for a
// name that could leave the services folder.
bool KeyOf(const std::string& name, std::string* key);

// The fields of a record ("name", "display", "type", "start", "command").
std::map<std::string, std::string> ReadRecord(const std::string& key);

// Writes `text` to `path` through a temporary file renamed over it.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text);

// A process as the kernel knows it: its id and start time, so that a
// recycled id is never taken for the program that was started.
struct ProcessId {
  pid_t pid = 0;
  unsigned long long startTime = 0;
};
// The process `pid` by id and start time (nullopt when gone; a finished
// child not yet reaped is still found).
std::optional<ProcessId> Identify(pid_t pid);
// True while the process runs (a zombie does not; our own finished child
// is reaped).
bool IsAlive(const ProcessId& process);

struct ProcessRecord {
  ProcessId process;
  std::string startId;
};
std::optional<ProcessRecord> ReadProcess(const std::string& key);
bool WriteProcess(const std::string& key, const ProcessRecord& record);

// The last status a program reported, with the id of the process that
// reported it.
struct ReportedStatus {
  pid_t pid = 0;
  SERVICE_STATUS status{};
};
std::optional<ReportedStatus> ReadStatus(const std::string& key);
bool WriteStatus(const std::string& key, const ReportedStatus& reported);

// What the manager sees of a service now.
struct Observed {
  bool alive = false;         // its process runs
  bool dispatcher = false;    // that process reported a status of its own
  SERVICE_STATUS status{};    // as QueryServiceStatus answers
  pid_t pid = 0;
};
Observed Observe(const std::string& key);
// Running in the sense of the manager: the process lives and has not
// reported itself stopped.
inline bool IsActive(const Observed& o) {
  return o.alive && o.status.dwCurrentState != SERVICE_STOPPED;
}

// The control socket of a record: bound and connected through the record
// folder, also where the folder's path is longer than a socket address.
constexpr uint32_t kControlMagic = 0x53564331;  // "SVC1"
struct ControlRequest {
  uint32_t magic;
  uint32_t control;
};
struct ControlReply {
  uint32_t result;  // NO_ERROR or the error the dispatcher answers
  SERVICE_STATUS status;
};
// A listening socket (or -1), readable and writable by this user only.
int ListenControl(const std::string& key);
// A connected socket (or -1).
int ConnectControl(const std::string& key);
void RemoveControl(const std::string& key);
bool WriteAll(int fd, const void* data, size_t size);
bool ReadAll(int fd, void* data, size_t size, int timeoutMs);

}  // namespace w32::svc
