// Named mutexes shared between processes (see shared_mutex_object.h).
#include "sync/shared_mutex_object.h"
#include "sync/robust_mutex.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace w32 {
namespace sync {


std::shared_ptr<SharedMutexObject> SharedMutexObject::Open(const std::wstring& name, bool create,
                                                           bool initialOwner, bool* created) {
  auto segment = SharedSegment::Open(
      name, SharedSegment::kMutex, sizeof(pthread_mutex_t), create,
      [initialOwner](void* payload) {
        auto* m = static_cast<pthread_mutex_t*>(payload);
        InitRobustMutex(m);
        // Owned before the name makes it visible to any other process.
        if (initialOwner) pthread_mutex_lock(m);
      },
      created);
  if (!segment) return nullptr;
  DWORD error = GetLastError();
  auto object = std::make_shared<SharedMutexObject>();
  object->segment_ = std::move(segment);
  if (initialOwner && *created) object->Taken(0);
  SetLastError(error);
  return object;
}

namespace {

DWORD Outcome(pthread_mutex_t* m, int rc) {
  switch (rc) {
    case 0:
      return WAIT_OBJECT_0;
    case EOWNERDEAD:
      pthread_mutex_consistent(m);
      return WAIT_ABANDONED;
    case ETIMEDOUT:
    case EBUSY:
      return WAIT_TIMEOUT;
    default:
      SetLastError(rc == EAGAIN ? ERROR_TOO_MANY_POSTS : ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
  }
}

}  // namespace

DWORD SharedMutexObject::Taken(int rc) {
  DWORD outcome = Outcome(mutex(), rc);
  if (outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED) {
    const pid_t self = gettid();
    // Held by another thread before, it was released in full or left
    // abandoned: the count starts again.
    if (owner_.load(std::memory_order_relaxed) != self) {
      holds_ = 0;
      owner_.store(self, std::memory_order_relaxed);
    }
    ++holds_;
  }
  return outcome;
}

DWORD SharedMutexObject::Take(DWORD milliseconds) {
  pthread_mutex_t* m = mutex();
  if (milliseconds == INFINITE) return Taken(pthread_mutex_lock(m));
  if (milliseconds == 0) return TryTake();
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer does not see pthread_mutex_clocklock (it would miss
  // the take and report its release); it does see the wall-clock timed
  // lock, which is used in that build only.
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return Taken(pthread_mutex_timedlock(m, &deadline));
#else
  // Monotonic, so that setting the clock neither cuts nor stretches a wait.
  const timespec deadline = MonotonicDeadlineAfter(milliseconds);
  return Taken(pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline));
#endif
}

DWORD SharedMutexObject::TryTake() { return Taken(pthread_mutex_trylock(mutex())); }

bool SharedMutexObject::Release() {
  if (owner_.load(std::memory_order_relaxed) != gettid() || holds_ == 0) return false;
  if (--holds_ == 0) owner_.store(0, std::memory_order_relaxed);
  return pthread_mutex_unlock(mutex()) == 0;
}

}  // namespace sync
}  // namespace w32
