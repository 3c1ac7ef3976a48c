// Objects that live in a named shared segment and so can be changed by
// another process: the in-process wait machinery cannot be woken by them.
// A wait on one alone blocks on the object itself; a wait on several
// objects that holds one polls (wait.cpp).
#pragma once

#include "sync/waitable.h"

namespace w32 {
namespace sync {

class SharedWaitable : public Waitable {
 public:
  // Never signalled for the in-process wait machinery; waits use Take.
  bool IsSignaledFor(DWORD) const override { return false; }

  // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the
  // last error set. `milliseconds` may be INFINITE.
  virtual DWORD Take(DWORD milliseconds) = 0;
  // Take without waiting.
  virtual DWORD TryTake() = 0;
  // Gives back what a TryTake took, when a wait-all could not complete.
  virtual void GiveBack() = 0;
};

}  // namespace sync
}  // namespace w32
