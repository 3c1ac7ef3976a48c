// Events: CreateEventA/W, OpenEventA/W, SetEvent, ResetEvent, PulseEvent.
#include "sync/event_object.h"
#include "sync/named_objects.h"

#include <w32/error.h>
#include <w32/sync.h>

namespace w32 {
namespace sync {
namespace {

HANDLE CreateEventNamed(BOOL manualReset, BOOL initialState, const ObjectName& name) {
  return CreateNamedHandle<EventObject>(name, [&] {
    return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
  });
}

template <class Fn>
BOOL WithEvent(HANDLE h, Fn fn) {
  auto event = LookupHandleAs<EventObject>(h);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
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

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamedHandle<EventObject>(ObjectName::FromAnsi(name)); }

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenNamedHandle<EventObject>(ObjectName::FromWide(name)); }

BOOL SetEvent(HANDLE h) {
  return WithEvent(h, [](EventObject& e) { e.Set(); });
}

BOOL ResetEvent(HANDLE h) {
  return WithEvent(h, [](EventObject& e) { e.Reset(); });
}

BOOL PulseEvent(HANDLE h) {
  return WithEvent(h, [](EventObject& e) { e.Pulse(); });
}

}  // extern "C"
