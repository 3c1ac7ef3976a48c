// The mutex of the shared segments: process-shared, robust (a holder
// that dies leaves it to the next, with EOWNERDEAD) and recursive.
#pragma once

#include <pthread.h>
#include <time.h>

namespace w32 {
namespace sync {

inline void InitRobustMutex(pthread_mutex_t* m) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
}

// The CLOCK_MONOTONIC time `milliseconds` from now, for the timed waits
// on the shared objects.
inline timespec MonotonicDeadlineAfter(unsigned long milliseconds) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += static_cast<time_t>(milliseconds / 1000);
  t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

}  // namespace sync
}  // namespace w32
