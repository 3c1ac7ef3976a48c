// The kernel object behind a thread handle: signalled when the thread ends,
// holding its exit code. It outlives the thread while handles name it, and
// the thread while the thread runs; closing handles never stops the thread.
#pragma once

#include "sync/waitable.h"

#include <w32/sync.h>

namespace w32 {
namespace sync {

class ThreadObject : public Waitable {
 public:
  // `suspended` holds the thread at its start until ResumeThread.
  explicit ThreadObject(bool suspended) : suspendCount_(suspended ? 1 : 0) {}

  bool IsSignaledFor(DWORD) const override { return finished_; }

  // Under SyncLock().
  DWORD tid() const { return tid_; }
  DWORD exitCode() const { return finished_ ? exitCode_ : STILL_ACTIVE; }
  void Finish(DWORD code) {
    exitCode_ = code;
    finished_ = true;
    WakeWaiters();
  }

  // Called by the new thread: makes its id known to the creator, then
  // holds the thread while it is suspended.
  void Started(DWORD tid);
  // Called by the creator: waits until the new thread has made its id known.
  DWORD WaitForStart();
  // Lowers the suspend count; returns the previous count.
  DWORD Resume();

 private:
  DWORD tid_ = 0;
  DWORD exitCode_ = STILL_ACTIVE;
  bool finished_ = false;
  DWORD suspendCount_;
  std::condition_variable changed_;
};

}  // namespace sync
}  // namespace w32
