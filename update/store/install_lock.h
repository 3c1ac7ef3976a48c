// One updater at work per client folder: a lock on
// <dir>UpdateService\install.lock held for a whole run. The system drops it
// when its process ends, killed or not, so a stopped updater never blocks
// the next one, and a new updater never works beside one that is still
// going down.
#pragma once

#include "below_folder.h"

#include <string>

namespace update {

class InstallLock {
 public:
  // Waits up to `timeoutMs` for the lock (0: one try).
  bool Acquire(const std::string& dir, unsigned timeoutMs);
  bool held() const { return fd_.valid(); }
  void Release() { fd_ = UniqueFd(); }

 private:
  UniqueFd fd_;
};

// Whether an updater holds the lock of `dir` now.
bool UpdaterAtWork(const std::string& dir);

}  // namespace update
