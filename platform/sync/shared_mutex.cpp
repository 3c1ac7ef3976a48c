// Named mutexes shared between processes (see shared_mutex_object.h).
#include "sync/shared_mutex_object.h"
#include "sync/robust_mutex.h"

#include <w32/error.h>
#include <w32/sync.h>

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

DWORD SharedMutexObject::Take(DWORD milliseconds) {
  pthread_mutex_t* m = mutex();
  if (milliseconds == INFINITE) return Outcome(m, pthread_mutex_lock(m));
  if (milliseconds == 0) return TryTake();
  const timespec deadline = MonotonicDeadlineAfter(milliseconds);
  return Outcome(m, pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline));
}

DWORD SharedMutexObject::TryTake() { return Outcome(mutex(), pthread_mutex_trylock(mutex())); }

bool SharedMutexObject::Release() { return pthread_mutex_unlock(mutex()) == 0; }

}  // namespace sync
}  // namespace w32
