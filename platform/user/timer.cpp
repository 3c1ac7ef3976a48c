// SetTimer and KillTimer. Timers live in their thread's queue; WM_TIMER is
// made when a timer is due and nothing else waits, at most one per timer
// however late the thread pumps.
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

namespace w32 {
namespace user {

namespace {

// Ids of thread timers (no window) are issued here, process-wide.
UINT_PTR NextThreadTimerId(const MessageQueue& q) {
  static UINT_PTR next = 0x7000;  // under SyncLock()
  for (;;) {
    UINT_PTR id = ++next;
    if (id == 0 || id > 0x7FFFFFFF) next = id = 0x7001;
    bool used = false;
    for (const Timer& t : q.timers)
      if (!t.hwnd && t.id == id) used = true;
    if (!used) return id;
  }
}

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::shared_ptr<MessageQueue> queue;
  if (hwnd) {
    auto win = LookupWindowOrFail(hwnd);
    if (!win) return 0;
    if (!win->queue || win->tid != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    queue = win->queue;
  } else {
    queue = UserThread::Current().queue();
  }
  if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
  if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  const ULONGLONG due = GetTickCount64() + elapse;
  for (Timer& t : queue->timers) {
    if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      t.noticed = false;
      return hwnd ? (id ? id : 1) : id;
    }
  }
  Timer t;
  t.hwnd = hwnd;
  t.id = hwnd ? id : NextThreadTimerId(*queue);
  t.elapse = elapse;
  t.proc = proc;
  t.due = due;
  queue->timers.push_back(t);
  queue->WakeWaiters();  // a waiting GetMessage recomputes its deadline
  return hwnd ? (id ? id : 1) : t.id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<MessageQueue> queue;
  if (hwnd) {
    auto win = LookupWindowOrFail(hwnd);
    if (!win) return FALSE;
    if (!win->queue || win->tid != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    queue = win->queue;
  } else {
    queue = UserThread::Current().queue();
  }
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  auto& timers = queue->timers;
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      timers.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // extern "C"
