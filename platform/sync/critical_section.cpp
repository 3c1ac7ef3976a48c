// Critical sections: a recursive lock in plain storage.
#include <w32/sync.h>

#include <pthread.h>

#include <atomic>

namespace {

// The lock a CRITICAL_SECTION points to. The owner is kept beside the
// recursive mutex so that a leave by a thread that does not own the section
// is ignored instead of corrupting the lock.
struct SectionLock {
  pthread_mutex_t mutex;
  std::atomic<DWORD> owner{0};
  LONG recursion = 0;

  SectionLock() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~SectionLock() { pthread_mutex_destroy(&mutex); }
};

// The section's lock; made here when the section was only zeroed, so a
// static section works before (or without) initialisation.
SectionLock* LockOf(LPCRITICAL_SECTION section) {
  auto* slot = reinterpret_cast<std::atomic<void*>*>(&section->Lock);
  static_assert(sizeof(std::atomic<void*>) == sizeof(void*), "lock slot");
  void* current = slot->load(std::memory_order_acquire);
  if (current) return static_cast<SectionLock*>(current);
  auto* made = new SectionLock();
  if (slot->compare_exchange_strong(current, made, std::memory_order_acq_rel)) return made;
  delete made;
  return static_cast<SectionLock*>(current);
}

}  // namespace

extern "C" {

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  section->Lock = new SectionLock();
  section->SpinCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  InitializeCriticalSection(section);
  section->SpinCount = spinCount;
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  SectionLock* lock = LockOf(section);
  pthread_mutex_lock(&lock->mutex);
  lock->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  ++lock->recursion;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  SectionLock* lock = LockOf(section);
  if (pthread_mutex_trylock(&lock->mutex) != 0) return FALSE;
  lock->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  ++lock->recursion;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  SectionLock* lock = LockOf(section);
  if (lock->owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return;
  if (--lock->recursion == 0) lock->owner.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&lock->mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<SectionLock*>(section->Lock);
  section->Lock = nullptr;
}

}  // extern "C"
