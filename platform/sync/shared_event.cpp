// Named events shared between processes (see shared_event_object.h).
#include "sync/robust_mutex.h"
#include "sync/shared_event_object.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <cerrno>
#include <ctime>

namespace w32 {
namespace sync {
namespace {

// Holds the state lock; a holder that died inside the short sections below
// left the state whole, so it is marked consistent and used.
class StateLock {
 public:
  explicit StateLock(pthread_mutex_t* m) : m_(m) {
    // The call still acquires the mutex when it returns EOWNERDEAD. Unlocking without marking it
    // consistent would make it permanently unusable for every process.
    if (pthread_mutex_lock(m_) == EOWNERDEAD) pthread_mutex_consistent(m_);
  }
  ~StateLock() { pthread_mutex_unlock(m_); }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  pthread_mutex_t* m_;
};

}  // namespace

std::shared_ptr<SharedEventObject> SharedEventObject::Open(const std::wstring& name, bool create,
                                                           bool manualReset, bool initialState,
                                                           bool* created) {
  auto segment = SharedSegment::Open(
      name, SharedSegment::kEvent, sizeof(State), create,
      [manualReset, initialState](void* payload) {
        auto* s = static_cast<State*>(payload);
        InitRobustMutex(&s->lock);
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        // Must be the clock MonotonicDeadlineAfter reads, because Take hands that absolute time to
        // pthread_cond_timedwait.
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&s->changed, &attr);
        pthread_condattr_destroy(&attr);
        s->manual = manualReset ? 1 : 0;
        s->signaled = initialState ? 1 : 0;
      },
      created);
  if (!segment) return nullptr;
  // Saved across the allocation, so the caller gets the last error as SharedSegment::Open left it.
  DWORD error = GetLastError();
  auto object = std::make_shared<SharedEventObject>();
  object->segment_ = std::move(segment);
  SetLastError(error);
  return object;
}

DWORD SharedEventObject::Take(DWORD milliseconds) {
  State* s = state();
  StateLock lock(&s->lock);
  // Read under the lock, so only pulses that come after this wait began can release it.
  const uint64_t pulsesAtStart = s->pulses;
  // Fixed once as an absolute time, so repeated wake-ups do not lengthen the wait. For INFINITE
  // the value is never used.
  const timespec deadline = MonotonicDeadlineAfter(milliseconds == INFINITE ? 0 : milliseconds);
  for (;;) {
    if (s->signaled) {
      // Cleared under the same lock that saw it set, so one set releases one waiter.
      if (!s->manual) s->signaled = 0;
      return WAIT_OBJECT_0;
    }
    if (s->pulses != pulsesAtStart) {
      // A pulse came while this thread waited: manual-reset releases every
      // such waiter, auto-reset the first to see it.
      if (s->manual) return WAIT_OBJECT_0;
      // If the count goes from 7 to 8, the first waiter finds 7 here, stores 8 and leaves; the
      // next finds 8 and goes back to waiting.
      if (s->pulseTaken != s->pulses) {
        s->pulseTaken = s->pulses;
        return WAIT_OBJECT_0;
      }
    }
    // Tested after the state, so a zero timeout still takes an event that is already signalled.
    if (milliseconds == 0) return WAIT_TIMEOUT;
    int rc = milliseconds == INFINITE ? pthread_cond_wait(&s->changed, &s->lock)
                                      : pthread_cond_timedwait(&s->changed, &s->lock, &deadline);
    // Waiting gives up the mutex and takes it again, so a holder's death can surface here as well
    // as in StateLock.
    if (rc == EOWNERDEAD) pthread_mutex_consistent(&s->lock);
    if (rc == ETIMEDOUT) {
      if (s->signaled) continue;  // set in the same moment: take it
      return WAIT_TIMEOUT;
    }
  }
}

DWORD SharedEventObject::TryTake() { return Take(0); }

// Undoes a take by signalling the event again. A manual-reset event is left alone, since taking it
// changed nothing.
void SharedEventObject::GiveBack() {
  State* s = state();
  StateLock lock(&s->lock);
  if (!s->manual) {
    s->signaled = 1;
    pthread_cond_broadcast(&s->changed);
  }
}

void SharedEventObject::Set() {
  State* s = state();
  StateLock lock(&s->lock);
  s->signaled = 1;
  // Wakes every waiter even for an auto-reset event; the loop in Take lets one through and sends
  // the others back to wait.
  pthread_cond_broadcast(&s->changed);
}

void SharedEventObject::Reset() {
  State* s = state();
  StateLock lock(&s->lock);
  s->signaled = 0;
}

// Leaves the event reset and signals through the counter instead, because woken threads run only
// after this lock is released and would find `signaled` already cleared. A thread that starts
// waiting later reads the new count and is not released.
void SharedEventObject::Pulse() {
  State* s = state();
  StateLock lock(&s->lock);
  s->signaled = 0;
  ++s->pulses;
  pthread_cond_broadcast(&s->changed);
}

}  // namespace sync
}  // namespace w32
