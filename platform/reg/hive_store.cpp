/*
 * Runs a callback on a hive freshly read from disk and, after a successful change, puts the new
 * text in place of the old file. WithHive takes the process mutex first and the file lock second,
 * and holds both through read, callback and write, so no other caller's change slips in between.
 * The mutex is not recursive: a callback must not call WithHive again.
 */
#include "reg/hive_store.h"

#include <w32/error.h>
#include <w32/path.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace w32 {
namespace reg {
namespace {

std::string HiveFile(HiveId id) {
  return W32Root() + "/registry/" + (id == HiveId::kLocalMachine ? "HKLM.reg" : "HKCU.reg");
}

// The hive's lock file, held for one read or change.
class FileLock {
 public:
  FileLock(const std::string& path, bool exclusive) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock needs no write access, so a lock file this user may only read still serves.
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

bool ReadAll(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  std::ostringstream name;
  // Process and thread ids keep writers from sharing a temporary file.
  name << path << ".tmp." << ::getpid() << "." << std::this_thread::get_id();
  std::string tmp = name.str();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  bool ok = done == text.size() && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

std::mutex& ProcessLock() {
  static std::mutex m;
  return m;
}

}  // namespace

LONG WithHive(HiveId id, bool write, const std::function<LONG(Hive&)>& work) {
  std::string folder = W32Root() + "/registry";
  ::mkdir(W32Root().c_str(), 0755);
  ::mkdir(folder.c_str(), 0755);
  std::string file = HiveFile(id);
  std::lock_guard<std::mutex> guard(ProcessLock());
  // The lock sits on a separate file because the rename replaces the hive file itself, and a lock
  // on the old one would no longer hold back newcomers.
  FileLock lock(file + ".lock", write);
  std::string text;
  Hive hive;
  if (ReadAll(file, &text)) {
    // A damaged file reads as an empty hive; it is only replaced by a change.
    if (auto parsed = Hive::Parse(text)) hive = std::move(*parsed);
  }
  LONG result = work(hive);
  // Any other result drops the changed copy and leaves the file alone.
  if (write && result == ERROR_SUCCESS) {
    if (!WriteWhole(file, hive.Serialise())) return ERROR_ACCESS_DENIED;
  }
  return result;
}

}  // namespace reg
}  // namespace w32
