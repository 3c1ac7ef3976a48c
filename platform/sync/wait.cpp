// The waitable core and the wait functions: WaitForSingleObject(Ex),
// WaitForMultipleObjects(Ex).
#include "sync/waitable.h"

#include "sync/shared_waitable.h"
#include "sync/thread_object.h"
#include "sync/thread_state.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>
#include <chrono>

namespace w32 {
namespace sync {

// One wait call in progress. It lives on the waiting thread's stack; the
// objects are kept alive by the caller for the whole wait.
struct Wait {
  static constexpr DWORD kPending = 0xFFFFFFFEu;

  std::vector<Waitable*> objects;
  bool waitAll = false;
  ThreadSyncState* thread = nullptr;
  DWORD result = kPending;
  std::condition_variable done;
};

struct WaitAccess {
  static void Register(Wait& wait) {
    for (Waitable* o : wait.objects) {
      auto& list = o->waiters_;
      if (std::find(list.begin(), list.end(), &wait) == list.end()) list.push_back(&wait);
    }
  }
  static void Unregister(Wait& wait) {
    for (Waitable* o : wait.objects) {
      auto& list = o->waiters_;
      list.erase(std::remove(list.begin(), list.end(), &wait), list.end());
    }
  }
  static std::vector<Wait*> Snapshot(const Waitable& o) { return o.waiters_; }
};

namespace {

// Under SyncLock(): completes `wait` when the objects' states allow it,
// acquiring the objects for the waiting thread.
bool TrySatisfy(Wait& wait) {
  const DWORD tid = wait.thread->tid();
  const auto& objs = wait.objects;
  if (wait.waitAll) {
    for (Waitable* o : objs)
      if (!o->IsSignaledFor(tid)) return false;
    DWORD abandoned = Wait::kPending;
    for (size_t i = 0; i < objs.size(); ++i) {
      if (objs[i]->Acquire(*wait.thread) && abandoned == Wait::kPending)
        abandoned = static_cast<DWORD>(i);
    }
    wait.result = abandoned == Wait::kPending ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandoned;
    return true;
  }
  for (size_t i = 0; i < objs.size(); ++i) {
    if (objs[i]->IsSignaledFor(tid)) {
      bool abandoned = objs[i]->Acquire(*wait.thread);
      wait.result = static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
      return true;
    }
  }
  return false;
}

// Under SyncLock(): one attempt at a wait whose set holds shared objects,
// which only a try can tell ready. A wait-all takes the shared objects
// first and gives them back when the rest is not ready.
bool TrySatisfyPolled(Wait& wait) {
  const DWORD tid = wait.thread->tid();
  const auto& objs = wait.objects;
  auto shared = [](Waitable* o) { return dynamic_cast<SharedWaitable*>(o); };
  if (!wait.waitAll) {
    for (size_t i = 0; i < objs.size(); ++i) {
      if (SharedWaitable* m = shared(objs[i])) {
        DWORD r = m->TryTake();
        if (r == WAIT_TIMEOUT) continue;
        wait.result = r == WAIT_FAILED ? WAIT_FAILED : static_cast<DWORD>(i) + r;
        return true;
      }
      if (objs[i]->IsSignaledFor(tid)) {
        bool abandoned = objs[i]->Acquire(*wait.thread);
        wait.result = static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
        return true;
      }
    }
    return false;
  }
  for (Waitable* o : objs)
    if (!shared(o) && !o->IsSignaledFor(tid)) return false;
  std::vector<SharedWaitable*> taken;
  DWORD abandoned = Wait::kPending;
  for (size_t i = 0; i < objs.size(); ++i) {
    SharedWaitable* m = shared(objs[i]);
    if (!m) continue;
    DWORD r = m->TryTake();
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
      for (SharedWaitable* t : taken) t->GiveBack();
      if (r == WAIT_FAILED) {
        wait.result = WAIT_FAILED;
        return true;
      }
      return false;
    }
    taken.push_back(m);
    if (r == WAIT_ABANDONED && abandoned == Wait::kPending) abandoned = static_cast<DWORD>(i);
  }
  for (size_t i = 0; i < objs.size(); ++i) {
    if (!shared(objs[i]) && objs[i]->Acquire(*wait.thread) && abandoned == Wait::kPending)
      abandoned = static_cast<DWORD>(i);
  }
  wait.result = abandoned == Wait::kPending ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandoned;
  return true;
}

// A wait on a set that holds shared objects: a lone one blocks in the
// kernel; a mixed set is tried every few milliseconds, and also woken at
// once by the in-process objects it registers with.
DWORD WaitPolled(Wait& wait, DWORD milliseconds) {
  if (wait.objects.size() == 1)
    return static_cast<SharedWaitable*>(wait.objects[0])->Take(milliseconds);
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(SyncLock());
  for (;;) {
    if (TrySatisfyPolled(wait)) return wait.result;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    if (milliseconds != INFINITE && waited >= static_cast<long long>(milliseconds))
      return WAIT_TIMEOUT;
    WaitAccess::Register(wait);
    wait.done.wait_for(lock, std::chrono::milliseconds(2));
    WaitAccess::Unregister(wait);
    if (wait.result != Wait::kPending) return wait.result;
  }
}

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

}  // namespace

std::mutex& SyncLock() {
  static std::mutex* lock = new std::mutex();  // lives to process exit
  return *lock;
}

Waitable::~Waitable() = default;

void Waitable::WakeWaiters() {
  for (Wait* w : WaitAccess::Snapshot(*this)) {
    if (w->result != Wait::kPending) continue;
    if (TrySatisfy(*w)) {
      WaitAccess::Unregister(*w);
      w->done.notify_one();
    }
  }
}

DWORD WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                     DWORD milliseconds) {
  if (objects.empty() || objects.size() > MAXIMUM_WAIT_OBJECTS + 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  Wait wait;
  wait.waitAll = waitAll;
  wait.objects.reserve(objects.size());
  for (const auto& o : objects) {
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (waitAll && std::find(wait.objects.begin(), wait.objects.end(), o.get()) !=
                       wait.objects.end()) {
      // Windows refuses to take the same object twice in one step.
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    wait.objects.push_back(o.get());
  }
  wait.thread = &ThreadSyncState::Current();
  for (Waitable* o : wait.objects)
    if (dynamic_cast<SharedWaitable*>(o)) return WaitPolled(wait, milliseconds);

  std::unique_lock<std::mutex> lock(SyncLock());
  if (TrySatisfy(wait)) return wait.result;
  if (milliseconds == 0) return WAIT_TIMEOUT;

  WaitAccess::Register(wait);
  if (milliseconds == INFINITE) {
    wait.done.wait(lock, [&] { return wait.result != Wait::kPending; });
    return wait.result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  if (!wait.done.wait_until(lock, deadline, [&] { return wait.result != Wait::kPending; })) {
    WaitAccess::Unregister(wait);
    return WAIT_TIMEOUT;
  }
  return wait.result;
}

std::shared_ptr<Waitable> LookupWaitable(HANDLE h) {
  if (h == kCurrentThread) return ThreadSyncState::Current().Self();
  auto obj = LookupHandleAs<Waitable>(h);
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

}  // namespace sync
}  // namespace w32

using w32::sync::LookupWaitable;
using w32::sync::Waitable;
using w32::sync::WaitForObjects;

extern "C" {

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto obj = LookupWaitable(object);
  if (!obj) return WAIT_FAILED;
  return WaitForObjects({obj}, false, milliseconds);
}

// Nothing queues user APCs in this layer, so an alertable wait never ends
// with WAIT_IO_COMPLETION.
DWORD WaitForSingleObjectEx(HANDLE object, DWORD milliseconds, BOOL) {
  return WaitForSingleObject(object, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> set;
  set.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto obj = LookupWaitable(objects[i]);
    if (!obj) return WAIT_FAILED;
    set.push_back(std::move(obj));
  }
  return WaitForObjects(set, waitAll != FALSE, milliseconds);
}

DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* objects, BOOL waitAll,
                               DWORD milliseconds, BOOL) {
  return WaitForMultipleObjects(count, objects, waitAll, milliseconds);
}

}  // extern "C"
