// Events: CreateEventA/W, OpenEventA/W, SetEvent, ResetEvent, PulseEvent.
#include "sync/event_object.h"
#include "sync/named_objects.h"
#include "sync/shared_event_object.h"

#include <w32/error.h>
#include <w32/sync.h>

namespace w32 {
namespace sync {
namespace {

// A named event lives in a shared segment, so every process of the user
// that names it gets the same one; the process keeps one object per name.
HANDLE OpenSharedEvent(const ObjectName& name, bool create, BOOL manualReset, BOOL initialState) {
  // Stays false when the name is already in the process's table, since the lambda that fills it
  // then never runs. A create call therefore reports ERROR_ALREADY_EXISTS both for a name this
  // process holds and for one whose segment was there before.
  bool inProcess = false;
  bool created = false;
  auto object = NamedObjects::Instance().OpenOrCreate<SharedEventObject>(
      name,
      [&] {
        return SharedEventObject::Open(name.text, create, manualReset != FALSE, initialState != FALSE, &created);
      },
      &inProcess);
  if (!object) return nullptr;
  HANDLE h = InsertHandle(object);
  // Set after InsertHandle, so the caller sees this result whatever the earlier steps left in the
  // last error.
  SetLastError(create && !created ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// A refused name already has its last error set, so it returns at once. A null or empty name
// counts as valid but cannot be looked up, hence the separate error.
HANDLE OpenExistingEvent(const ObjectName& name) {
  if (!name.valid) return nullptr;
  if (!name.named) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The two settings matter only to a creation, which create = false rules out.
  return OpenSharedEvent(name, false, FALSE, FALSE);
}

HANDLE CreateEventNamed(BOOL manualReset, BOOL initialState, const ObjectName& name) {
  if (!name.valid) return nullptr;
  if (name.named) return OpenSharedEvent(name, true, manualReset, initialState);
  return CreateNamedHandle<EventObject>(name, [&] {
    return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
  });
}

// Tries the shared kind first, then the process-local one, and runs the matching function. A
// shared event takes the lock in its own segment, so it is called without SyncLock().
template <class Fn, class SharedFn>
BOOL WithEvent(HANDLE h, Fn fn, SharedFn sharedFn) {
  if (auto shared = LookupHandleAs<SharedEventObject>(h)) {
    sharedFn(*shared);
    return TRUE;
  }
  auto event = LookupHandleAs<EventObject>(h);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Local events have no lock of their own; their state and the waking of waiters rely on this one
  // being held.
  std::lock_guard<std::mutex> lock(SyncLock());
  fn(*event);
  return TRUE;
}

}  // namespace
}  // namespace sync
}  // namespace w32

using namespace w32::sync;

extern "C" {

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return CreateEventNamed(manualReset, initialState, ObjectName::FromAnsi(name));
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return CreateEventNamed(manualReset, initialState, ObjectName::FromWide(name));
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenExistingEvent(ObjectName::FromAnsi(name)); }

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenExistingEvent(ObjectName::FromWide(name)); }

BOOL SetEvent(HANDLE h) {
  return WithEvent(h, [](EventObject& e) { e.Set(); }, [](SharedEventObject& e) { e.Set(); });
}

BOOL ResetEvent(HANDLE h) {
  return WithEvent(h, [](EventObject& e) { e.Reset(); }, [](SharedEventObject& e) { e.Reset(); });
}

BOOL PulseEvent(HANDLE h) {
  return WithEvent(h, [](EventObject& e) { e.Pulse(); }, [](SharedEventObject& e) { e.Pulse(); });
}

}  // extern "C"
