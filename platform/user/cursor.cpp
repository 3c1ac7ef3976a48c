// Cursors and icons: LoadCursorA/W, LoadIconA/W, SetCursor, GetCursor,
// ShowCursor, DestroyCursor, DestroyIcon, GetDoubleClickTime.
//
// Only the system's standard cursors and icons exist; their handles are
// fixed values, so a cursor set by one library compares equal to the one
// loaded by another. The cursor in use is recorded for tests to read.
#include "user/cursor.h"

#include <w32/error.h>

#include <atomic>

namespace w32 {
namespace user {

namespace {

constexpr uintptr_t kCursorBase = 0x10000;
constexpr uintptr_t kIconBase = 0x20000;

bool IsStandardCursor(UINT id) {
  return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651);
}
bool IsStandardIcon(UINT id) { return id >= 32512 && id <= 32518; }

// A standard cursor or icon by number, its handle `base` + the number.
HANDLE LoadStandard(HINSTANCE instance, LPCWSTR name, bool (*isStandard)(UINT),
                    uintptr_t base) {
  if (!instance && IS_INTRESOURCE(name)) {
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    if (isStandard(id)) return reinterpret_cast<HANDLE>(base + id);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

std::atomic<uintptr_t> g_cursor{kCursorBase + 32512};
std::atomic<int> g_showCount{0};

}  // namespace

UINT StandardCursorId(HCURSOR cursor) {
  uintptr_t v = reinterpret_cast<uintptr_t>(cursor);
  if (v < kCursorBase || v >= kIconBase) return 0;
  UINT id = static_cast<UINT>(v - kCursorBase);
  return IsStandardCursor(id) ? id : 0;
}

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HCURSOR>(LoadStandard(instance, name, IsStandardCursor, kCursorBase));
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return LoadCursorW(instance, reinterpret_cast<LPCWSTR>(name));
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(LoadStandard(instance, name, IsStandardIcon, kIconBase));
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return LoadIconW(instance, reinterpret_cast<LPCWSTR>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
  return reinterpret_cast<HCURSOR>(g_cursor.exchange(reinterpret_cast<uintptr_t>(cursor)));
}

HCURSOR GetCursor() { return reinterpret_cast<HCURSOR>(g_cursor.load()); }

int ShowCursor(BOOL show) { return show ? ++g_showCount : --g_showCount; }

// The standard cursors and icons are shared; there is nothing to free.
BOOL DestroyCursor(HCURSOR) { return TRUE; }
BOOL DestroyIcon(HICON) { return TRUE; }

UINT GetDoubleClickTime() { return 500; }

}  // extern "C"
