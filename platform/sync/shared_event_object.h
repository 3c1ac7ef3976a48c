// A named event shared by the processes of one user: its state, a robust
// process-shared mutex and a condition variable in a named shared segment.
// An auto-reset event releases one waiter per set and resets itself in the
// same step; a set with no waiter stays until a wait takes it. Pulse
// releases the waiters of that moment (one for an auto-reset event).
#pragma once

#include "sync/shared_waitable.h"

#include <w32/shared_segment.h>

#include <pthread.h>

#include <cstdint>
#include <memory>
#include <string>

namespace w32 {
namespace sync {

class SharedEventObject : public SharedWaitable {
 public:
  // Opens the event `name`, creating it (with these settings) when `create`
  // is set. Null with the last error set, as SharedSegment::Open.
  static std::shared_ptr<SharedEventObject> Open(const std::wstring& name, bool create, bool manualReset,
                                                 bool initialState, bool* created);

  DWORD Take(DWORD milliseconds) override;
  DWORD TryTake() override;
  void GiveBack() override;

  void Set();
  void Reset();
  void Pulse();

  struct State {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    uint32_t manual;
    uint32_t signaled;
    uint64_t pulses;       // count of pulses so far
    uint64_t pulseTaken;   // the last pulse an auto-reset waiter took
  };

 private:
  State* state() const { return static_cast<State*>(segment_->payload()); }
  std::shared_ptr<SharedSegment> segment_;
};

}  // namespace sync
}  // namespace w32
