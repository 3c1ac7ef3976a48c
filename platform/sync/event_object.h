// The kernel object behind an event handle. A manual-reset event stays
// signalled until reset and releases every waiter; an auto-reset event
// releases one waiter and resets itself in the same step.
#pragma once

#include "sync/waitable.h"

namespace w32 {
namespace sync {

class EventObject : public Waitable {
 public:
  EventObject(bool manualReset, bool signaled) : manual_(manualReset), signaled_(signaled) {}

  bool IsSignaledFor(DWORD) const override { return signaled_; }
  bool Acquire(ThreadSyncState&) override {
    if (!manual_) signaled_ = false;
    return false;
  }

  // Under SyncLock().
  void Set() {
    signaled_ = true;
    WakeWaiters();
  }
  void Reset() { signaled_ = false; }
  // Releases the threads waiting at this moment (one for an auto-reset
  // event) and leaves the event reset.
  void Pulse() {
    signaled_ = true;
    WakeWaiters();
    signaled_ = false;
  }

 private:
  const bool manual_;
  bool signaled_;
};

}  // namespace sync
}  // namespace w32
