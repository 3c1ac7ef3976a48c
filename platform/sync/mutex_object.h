// The kernel object behind a mutex handle: owned by one thread at a time,
// recursively; abandoned when its owner ends without releasing it.
#pragma once

#include "sync/waitable.h"

namespace w32 {
namespace sync {

class MutexObject : public Waitable {
 public:
  bool IsSignaledFor(DWORD tid) const override { return owner_ == 0 || owner_ == tid; }
  bool Acquire(ThreadSyncState& thread) override;

  // Under SyncLock(). Release fails (false) when `thread` is not the owner.
  bool Release(ThreadSyncState& thread);
  // The owner `tid` ended while holding the mutex.
  void Abandon(DWORD tid);

 private:
  DWORD owner_ = 0;
  DWORD recursion_ = 0;
  bool abandoned_ = false;
};

}  // namespace sync
}  // namespace w32
