// Semaphores: CreateSemaphoreA/W, OpenSemaphoreA/W, ReleaseSemaphore.
#include "sync/named_objects.h"
#include "sync/semaphore_object.h"

#include <w32/error.h>
#include <w32/sync.h>

namespace w32 {
namespace sync {
namespace {

HANDLE CreateSemaphoreNamed(LONG initial, LONG maximum, const ObjectName& name) {
  // Checked before the name is looked at, so bad counts fail even when the semaphore already
  // exists. An initial count of 0 or of exactly the maximum is accepted.
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // When the name already holds a semaphore the lambda does not run, so that object keeps its own
  // count and maximum.
  return CreateNamedHandle<SemaphoreObject>(
      name, [&] { return std::make_shared<SemaphoreObject>(initial, maximum); });
}

}  // namespace
}  // namespace sync
}  // namespace w32

using namespace w32::sync;

extern "C" {

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCSTR name) {
  return CreateSemaphoreNamed(initial, maximum, ObjectName::FromAnsi(name));
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCWSTR name) {
  return CreateSemaphoreNamed(initial, maximum, ObjectName::FromWide(name));
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
  return OpenNamedHandle<SemaphoreObject>(ObjectName::FromAnsi(name));
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) {
  return OpenNamedHandle<SemaphoreObject>(ObjectName::FromWide(name));
}

BOOL ReleaseSemaphore(HANDLE h, LONG count, LONG* previous) {
  auto semaphore = w32::LookupHandleAs<SemaphoreObject>(h);
  if (!semaphore) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Release relies on a positive count, since it tests only the upper limit. With a maximum of 5
  // and a count of 3, releasing 2 succeeds and releasing 3 fails, leaving the count unchanged.
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Held across both the limit test and the addition, so no other release or wait can change the
  // count in between.
  std::lock_guard<std::mutex> lock(SyncLock());
  if (!semaphore->Release(count, previous)) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
