// The mutex of the shared segments: process-shared, robust (a holder
// that dies leaves it to the next, with EOWNERDEAD) and recursive.
#pragma once

#include <pthread.h>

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

}  // namespace sync
}  // namespace w32
