// A named mutex shared by the processes of one user: a robust, recursive,
// process-shared pthread mutex in a named shared segment. A holder thread
// or process that ends without releasing it leaves it abandoned: the next
// wait takes it and answers WAIT_ABANDONED.
//
// Waits on it do not go through SyncLock(): another process cannot wake the
// waiters of this one, so a wait on it alone blocks in the kernel, and a
// wait on it together with other objects polls (see wait.cpp).
#pragma once

#include "sync/shared_waitable.h"

#include <w32/shared_segment.h>

#include <pthread.h>

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>

namespace w32 {
namespace sync {

class SharedMutexObject : public SharedWaitable {
 public:
  // Opens the mutex `name`, creating it when `create` is set (owned by the
  // calling thread when `initialOwner` is set and this call made it).
  // Null with the last error set, as SharedSegment::Open.
  static std::shared_ptr<SharedMutexObject> Open(const std::wstring& name, bool create,
                                                 bool initialOwner, bool* created);

  // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the
  // last error set. `milliseconds` may be INFINITE.
  DWORD Take(DWORD milliseconds) override;
  // Take without waiting: WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT.
  DWORD TryTake() override;
  // False when the calling thread does not own it.
  bool Release();
  void GiveBack() override { Release(); }

 private:
  pthread_mutex_t* mutex() const { return static_cast<pthread_mutex_t*>(segment_->payload()); }
  DWORD Taken(int rc);

  std::shared_ptr<SharedSegment> segment_;
  // Which thread of this process holds it, and how many times: a release
  // by any other thread is refused here rather than left to the mutex to
  // refuse (unlocking a mutex one does not hold is an error to check for,
  // not a request to make).
  std::atomic<pid_t> owner_{0};
  unsigned holds_ = 0;  // touched only by the owner
};

}  // namespace sync
}  // namespace w32
