// Capture, focus and activation: SetCapture, ReleaseCapture, GetCapture,
// SetFocus, GetFocus, SetActiveWindow, GetActiveWindow,
// SetForegroundWindow, GetForegroundWindow. Each thread has its own
// capture, focus and active window, as each has its own input state on
// Windows; the foreground window is one for the process.
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>

namespace w32 {
namespace user {

namespace {

// Keeps the capture, focus and active window in the calling thread's message queue rather than in
// thread-local data, so that input delivery on another thread can read them under UserLock(). The
// setters follow one pattern: check the handle and swap the stored one under the lock, release the
// lock, then send the messages that tell the old and new windows. Stored handles are not cleared
// here when a window dies; they are checked on reading instead.
HWND g_foreground = nullptr;  // under UserLock()

// Turns the handle of a destroyed window into null. The caller holds UserLock().
HWND Valid(HWND h) { return h && LookupWindowLocked(h) ? h : nullptr; }

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

HWND SetCapture(HWND hwnd) {
  UserThread& me = UserThread::Current();
  HWND old;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win || win->tid != me.tid()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = Valid(me.queue()->capture);
    me.queue()->capture = hwnd;
  }
  // Sent after the lock is released: the handler may call GetCapture or another function here that
  // takes UserLock(), and a std::mutex can't be locked twice by one thread.
  if (old && old != hwnd)
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  UserThread& me = UserThread::Current();
  HWND old;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    old = Valid(me.queue()->capture);
    me.queue()->capture = nullptr;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  UserThread& me = UserThread::Current();
  std::lock_guard<std::mutex> lock(UserLock());
  return Valid(me.queue()->capture);
}

HWND SetFocus(HWND hwnd) {
  UserThread& me = UserThread::Current();
  HWND old;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    old = Valid(me.queue()->focus);
    if (hwnd) {
      auto win = LookupWindowLockedOrFail(hwnd);
      if (!win) return nullptr;
      // The focus of another thread's window is that thread's business.
      if (win->tid != me.tid()) return nullptr;
    }
    if (old == hwnd) return old;
    // Stored before the messages go out, so a WM_KILLFOCUS handler that calls GetFocus already
    // sees the new window.
    me.queue()->focus = hwnd;
  }
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have destroyed the new window, hence the second check.
  if (hwnd && IsWindow(hwnd)) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  UserThread& me = UserThread::Current();
  std::lock_guard<std::mutex> lock(UserLock());
  return Valid(me.queue()->focus);
}

HWND SetActiveWindow(HWND hwnd) {
  UserThread& me = UserThread::Current();
  HWND old;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    old = Valid(me.queue()->active);
    if (hwnd) {
      auto win = LookupWindowLocked(hwnd);
      if (!win || win->tid != me.tid()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      // Only a top-level window becomes active. Naming a child of the active window thus ends at
      // the comparison below, with no messages sent.
      hwnd = RootOfLocked(hwnd);
    }
    if (old == hwnd) return old;
    me.queue()->active = hwnd;
    if (hwnd) g_foreground = hwnd;
  }
  if (old) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (hwnd) SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return old;
}

HWND GetActiveWindow() {
  UserThread& me = UserThread::Current();
  std::lock_guard<std::mutex> lock(UserLock());
  return Valid(me.queue()->active);
}

BOOL SetForegroundWindow(HWND hwnd) {
  auto win = LookupWindowOrFail(hwnd);
  if (!win) return FALSE;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    g_foreground = RootOfLocked(hwnd);
  }
  // SetActiveWindow refuses windows of other threads, so it has to run on the thread that owns
  // this one. The lock is free by now, as SetActiveWindow takes it itself.
  if (win->queue)
    RunOnWindowThread(hwnd, [hwnd] {
      SetActiveWindow(hwnd);
      return static_cast<LRESULT>(0);
    });
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(UserLock());
  return Valid(g_foreground);
}

}  // extern "C"
