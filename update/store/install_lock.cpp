/*
 * Both functions open install.lock and call flock on it, so the lock belongs to the open
 * descriptor and the file's content plays no part. InstallLock keeps an exclusive lock for as long
 * as fd_ stays open, while UpdaterAtWork takes a shared one for a moment just to see whether it
 * can.
 */
#include "install_lock.h"

#include <w32/path.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace update {
namespace {

std::string LockPath(const std::string& dir) {
  return w32::ToHostPath(dir + "UpdateService\\install.lock");
}

}  // namespace

bool InstallLock::Acquire(const std::string& dir, unsigned timeoutMs) {
  UniqueFd fd(open(LockPath(dir).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The deadline is tested only after a failed try, so a timeout of 0 still makes one.
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  fd_ = std::move(fd);
  return true;
}

bool UpdaterAtWork(const std::string& dir) {
  // Without the file no updater has ever locked this folder.
  UniqueFd fd(open(LockPath(dir).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return false;
  // A shared lock lets two probes run at once without taking each other for an updater.
  if (flock(fd.get(), LOCK_SH | LOCK_NB) != 0) return true;
  flock(fd.get(), LOCK_UN);
  return false;
}

}  // namespace update
