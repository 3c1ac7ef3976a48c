// Window data: Get/SetWindowLong(Ptr)A/W, window text, properties.
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>

#include <algorithm>
#include <cstring>

namespace w32 {
namespace user {

namespace {

// Reads and changes the data kept in a window's record, by two routes. Window longs and properties
// are handled directly on the record under UserLock(). Window text goes through WM_SETTEXT,
// WM_GETTEXT and WM_GETTEXTLENGTH, so that the window's procedure decides what its text is, and
// therefore without the lock, since no procedure may run under it. The exported A and W functions
// are thin wrappers that pass on the slot width and the kind of text.
template <class T>
bool ReadExtra(const Window& win, int index, T* out) {
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > win.extra.size()) return false;
  memcpy(out, win.extra.data() + index, sizeof(T));
  return true;
}

template <class T>
bool WriteExtra(Window& win, int index, T value, T* old) {
  // Both the offset and the slot's full width must fit, or nothing is written and `old` stays
  // unset. The negative test comes first, as the conversion to size_t would turn a negative index
  // into a huge one that can wrap round.
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > win.extra.size()) return false;
  memcpy(old, win.extra.data() + index, sizeof(T));
  memcpy(win.extra.data() + index, &value, sizeof(T));
  return true;
}

// Negative indexes name fields of the record; others are byte offsets into the extra bytes, where
// `width` decides how much is read. With 12 extra bytes, index 8 works for a 4-byte LONG, but an
// 8-byte LONG_PTR would end at 16 and fails.
LONG_PTR GetLong(HWND hwnd, int index, size_t width) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(win->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(win->instance);
    case GWLP_HWNDPARENT:
      // One index serves two fields: a child window reports its parent, another window its owner.
      return reinterpret_cast<LONG_PTR>((win->style & WS_CHILD) ? win->parent : win->owner);
    case GWLP_ID: return win->id;
    case GWLP_USERDATA: return win->userData;
    // Through LONG the top bit becomes the sign, so a WS_POPUP style (0x80000000) comes back
    // negative, from SetLong() as well.
    case GWL_STYLE: return static_cast<LONG>(win->style);
    case GWL_EXSTYLE: return static_cast<LONG>(win->exStyle);
    default: break;
  }
  if (width == sizeof(LONG_PTR)) {
    LONG_PTR v;
    if (ReadExtra(*win, index, &v)) return v;
  } else {
    LONG v;
    if (ReadExtra(*win, index, &v)) return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Returns the former value, which may itself be 0; the last error is set only on failure.
LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, size_t width, bool ansi) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(hwnd);
  // The desktop's data can be read with GetLong() but not changed, and an attempt is reported like
  // a bad handle.
  if (!win || win == DesktopWindowLocked()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // A window must keep a procedure to call, so null is refused and the old one stays.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(win->proc);
      win->proc = reinterpret_cast<WNDPROC>(value);
      // The flag follows the function used: a procedure set through the A variant gets narrow text
      // from then on.
      win->unicode = !ansi;
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(win->instance);
      win->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      // A child's parent is not changed here, as the parent's list of children would have to
      // change with it.
      if (win->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(win->owner);
      win->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = win->id;
      win->id = value;
      return old;
    case GWLP_USERDATA:
      old = win->userData;
      win->userData = value;
      return old;
    case GWL_STYLE:
      old = static_cast<LONG>(win->style);
      win->style = static_cast<DWORD>(value);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(win->exStyle);
      win->exStyle = static_cast<DWORD>(value);
      return old;
    default: break;
  }
  if (width == sizeof(LONG_PTR)) {
    LONG_PTR prev;
    if (WriteExtra(*win, index, value, &prev)) return prev;
  } else {
    LONG prev;
    // The slot takes the low 32 bits of the value; the bytes after it are left alone.
    if (WriteExtra(*win, index, static_cast<LONG>(value), &prev)) return prev;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

// Reading needs no text conversion, so the A and W getters are the same.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetLong(hwnd, index, sizeof(LONG_PTR)); }
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return GetLong(hwnd, index, sizeof(LONG_PTR)); }

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return SetLong(hwnd, index, value, sizeof(LONG_PTR), false);
}
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return SetLong(hwnd, index, value, sizeof(LONG_PTR), true);
}

// On a 64-bit build this cuts pointer-sized fields such as the procedure or the user data to 32
// bits; the Ptr functions return them whole.
LONG GetWindowLongW(HWND hwnd, int index) {
  return static_cast<LONG>(GetLong(hwnd, index, sizeof(LONG)));
}
LONG GetWindowLongA(HWND hwnd, int index) {
  return static_cast<LONG>(GetLong(hwnd, index, sizeof(LONG)));
}
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetLong(hwnd, index, value, sizeof(LONG), false));
}
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetLong(hwnd, index, value, sizeof(LONG), true));
}

// Null text is sent as an empty string, so a procedure gets a valid pointer. The procedure's
// answer decides the result: 0 gives FALSE.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendToWindow(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L""), false)
             ? TRUE
             : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The true marks the text as narrow, where the W function passes false.
  return SendToWindow(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""), true)
             ? TRUE
             : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count) {
  if (!buffer || count <= 0) return 0;
  // Terminated before the handle is checked, so the caller has an empty string even if the window
  // is gone or its procedure writes nothing.
  buffer[0] = L'\0';
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The count includes the place for the terminator, as WM_GETTEXT expects.
  return static_cast<int>(SendToWindow(hwnd, WM_GETTEXT, static_cast<WPARAM>(count),
                                       reinterpret_cast<LPARAM>(buffer), false));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int count) {
  if (!buffer || count <= 0) return 0;
  buffer[0] = '\0';
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendToWindow(hwnd, WM_GETTEXT, static_cast<WPARAM>(count),
                                       reinterpret_cast<LPARAM>(buffer), true));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendToWindow(hwnd, WM_GETTEXTLENGTH, 0, 0, false));
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendToWindow(hwnd, WM_GETTEXTLENGTH, 0, 0, true));
}

// Properties are named by text; an atom is refused. Names compare exactly, case included, and
// setting a name again replaces its value, so a name has one entry.
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return FALSE;
  for (auto& p : win->props) {
    if (p.first == name) {
      p.second = data;
      return TRUE;
    }
  }
  win->props.emplace_back(name, data);
  return TRUE;
}

// Null means no such window, no such property or a stored null; this function sets no last error
// to tell them apart.
HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(hwnd);
  if (!win) return nullptr;
  for (auto& p : win->props)
    if (p.first == name) return p.second;
  return nullptr;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(hwnd);
  if (!win) return nullptr;
  for (auto it = win->props.begin(); it != win->props.end(); ++it) {
    if (it->first == name) {
      // Taken out before erase() destroys the entry. The handle is not closed, here or when
      // SetPropW() replaces it, so it remains the caller's to free.
      HANDLE h = it->second;
      win->props.erase(it);
      return h;
    }
  }
  return nullptr;
}

}  // extern "C"
