// The kernel object behind a semaphore handle: signalled while its count is
// above zero; each satisfied wait takes one from the count.
#pragma once

#include "sync/waitable.h"

namespace w32 {
namespace sync {

class SemaphoreObject : public Waitable {
 public:
  SemaphoreObject(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}

  bool IsSignaledFor(DWORD) const override { return count_ > 0; }
  bool Acquire(ThreadSyncState&) override {
    --count_;
    return false;
  }

  // Under SyncLock(). Fails (false) when the count would pass the maximum.
  bool Release(LONG count, LONG* previous) {
    if (count > maximum_ - count_) return false;
    if (previous) *previous = count_;
    count_ += count;
    WakeWaiters();
    return true;
  }

 private:
  LONG count_;
  const LONG maximum_;
};

}  // namespace sync
}  // namespace w32
