// Mutexes: CreateMutexA/W, OpenMutexA/W, ReleaseMutex.
#include "sync/mutex_object.h"
#include "sync/named_objects.h"
#include "sync/shared_mutex_object.h"
#include "sync/thread_state.h"

#include <w32/error.h>
#include <w32/sync.h>

namespace w32 {
namespace sync {

bool MutexObject::Acquire(ThreadSyncState& thread) {
  if (owner_ == 0) {
    owner_ = thread.tid();
    thread.AddOwned(std::static_pointer_cast<MutexObject>(shared_from_this()));
  }
  ++recursion_;
  bool wasAbandoned = abandoned_;
  abandoned_ = false;
  return wasAbandoned;
}

bool MutexObject::Release(ThreadSyncState& thread) {
  if (owner_ != thread.tid() || recursion_ == 0) return false;
  if (--recursion_ == 0) {
    owner_ = 0;
    thread.RemoveOwned(this);
    WakeWaiters();
  }
  return true;
}

void MutexObject::Abandon(DWORD tid) {
  if (owner_ != tid) return;
  owner_ = 0;
  recursion_ = 0;
  abandoned_ = true;
  WakeWaiters();
}

namespace {

// A named mutex lives in a shared segment, so every process of the user
// that names it gets the same one. The process keeps one object per name
// in its table, so kinds are told apart there first.
HANDLE OpenSharedMutex(const ObjectName& name, bool create, BOOL initialOwner) {
  bool inProcess = false;
  bool created = false;
  auto object = NamedObjects::Instance().OpenOrCreate<SharedMutexObject>(
      name,
      [&] { return SharedMutexObject::Open(name.text, create, initialOwner != FALSE, &created); },
      &inProcess);
  if (!object) return nullptr;
  HANDLE h = InsertHandle(object);
  if (create) SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  else SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE CreateMutexNamed(BOOL initialOwner, const ObjectName& name) {
  if (!name.valid) return nullptr;
  if (name.named) return OpenSharedMutex(name, true, initialOwner);
  // The initial ownership applies only to a mutex this call creates, and is
  // taken before the name makes the mutex visible to anyone else.
  return CreateNamedHandle<MutexObject>(name, [initialOwner] {
    auto m = std::make_shared<MutexObject>();
    if (initialOwner) {
      std::lock_guard<std::mutex> lock(SyncLock());
      m->Acquire(ThreadSyncState::Current());
    }
    return m;
  });
}

HANDLE OpenExistingMutex(const ObjectName& name) {
  if (!name.valid) return nullptr;
  if (!name.named) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenSharedMutex(name, false, FALSE);
}

}  // namespace
}  // namespace sync
}  // namespace w32

using namespace w32::sync;

extern "C" {

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  return CreateMutexNamed(initialOwner, ObjectName::FromAnsi(name));
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  return CreateMutexNamed(initialOwner, ObjectName::FromWide(name));
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  return OpenExistingMutex(ObjectName::FromAnsi(name));
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  return OpenExistingMutex(ObjectName::FromWide(name));
}

BOOL ReleaseMutex(HANDLE h) {
  if (auto shared = w32::LookupHandleAs<SharedMutexObject>(h)) {
    if (shared->Release()) return TRUE;
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  auto mutex = w32::LookupHandleAs<MutexObject>(h);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(SyncLock());
  if (!mutex->Release(ThreadSyncState::Current())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
