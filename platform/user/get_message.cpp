// Retrieving: GetMessageA/W, PeekMessageA/W, WaitMessage,
// MsgWaitForMultipleObjects(Ex), GetQueueStatus, GetInputState,
// GetMessageTime, GetMessagePos.
//
// Order of delivery, as on Windows: messages sent from other threads are
// handled first (never returned), then posted messages in order, then
// input, then WM_QUIT, then WM_PAINT for a window with an invalid area,
// then WM_TIMER for a due timer. WM_PAINT and WM_TIMER are made only when
// nothing else waits.
#include "user/input_state.h"
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>
#include <deque>

namespace w32 {
namespace user {

namespace {

const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

struct Filter {
  HWND hwnd;
  UINT min, max;
  DWORD kinds;  // QS_ bits that may be delivered

  bool InRange(UINT m) const {
    if (min == 0 && max == 0) return true;
    if (min <= max) return m >= min && m <= max;
    return m >= min || m <= max;  // a reversed range wraps around
  }
  // Under UserLock().
  bool Takes(const MSG& m) const {
    if (!InRange(m.message)) return false;
    if (!hwnd) return true;
    if (hwnd == kThreadOnly) return m.hwnd == nullptr;
    return m.hwnd == hwnd || IsChildLocked(hwnd, m.hwnd);
  }
};

DWORD KindsOfFlags(UINT flags) {
  DWORD kinds = flags >> 16;
  return kinds ? kinds : QS_ALLINPUT | QS_ALLPOSTMESSAGE;
}

bool DeadTarget(const MSG& m) { return m.hwnd && !LookupWindowLocked(m.hwnd); }

// The first message of `list` that the filter takes, removed with `remove`.
// Messages for windows gone meanwhile are dropped on the way. Under
// UserLock() and SyncLock().
bool TakeFirst(std::deque<MSG>* list, const Filter& f, bool remove, MSG* out) {
  for (auto it = list->begin(); it != list->end();) {
    if (DeadTarget(*it)) {
      it = list->erase(it);
      continue;
    }
    if (f.Takes(*it)) {
      *out = *it;
      if (remove) list->erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

// Looks for a message once; removes it with PM_REMOVE (WM_PAINT stays until
// the window is validated).
bool PeekOnce(UserThread& me, MSG* out, const Filter& f, bool remove) {
  if (f.kinds & QS_SENDMESSAGE) ProcessIncomingSends(me);
  MessageQueue& q = *me.queue();
  const ULONGLONG now = GetTickCount64();

  std::lock_guard<std::mutex> userLock(UserLock());
  {
    std::lock_guard<std::mutex> syncLock(sync::SyncLock());
    // A send that came in after ProcessIncomingSends above stays news, or a
    // wait that follows would sleep on it.
    q.changeBits = q.sent.empty() ? 0 : QS_SENDMESSAGE;
    q.lastPump = now;
    if ((f.kinds & QS_POSTMESSAGE) && TakeFirst(&q.posted, f, remove, out)) return true;
    if ((f.kinds & QS_INPUT) && TakeFirst(&q.input, f, remove, out)) {
      if (remove) ApplyToThreadKeys(me.keys, *out);
      return true;
    }
    if ((f.kinds & QS_POSTMESSAGE) && q.quit && f.InRange(WM_QUIT)) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {}};
      if (remove) q.quit = false;
      return true;
    }
  }
  if ((f.kinds & QS_PAINT) && f.InRange(WM_PAINT)) {
    bool anyPaint;
    {
      std::lock_guard<std::mutex> syncLock(sync::SyncLock());
      anyPaint = q.paintCount > 0;
    }
    if (anyPaint) {
      for (auto& w : AllWindowsLocked()) {
        if (w->tid != me.tid() || !w->NeedsPaint() || !IsVisibleLocked(*w)) continue;
        MSG m{w->handle, WM_PAINT, 0, 0, GetTickCount(), {}};
        if (!f.Takes(m)) continue;
        *out = m;
        return true;
      }
    }
  }
  if ((f.kinds & QS_TIMER) && f.InRange(WM_TIMER)) {
    std::lock_guard<std::mutex> syncLock(sync::SyncLock());
    q.NoticeDueTimers(now);
    Timer* pick = nullptr;
    for (Timer& t : q.timers) {
      if (t.due > now) continue;
      MSG m{t.hwnd, WM_TIMER, t.id, 0, 0, {}};
      if (!f.Takes(m)) continue;
      if (!pick || t.due < pick->due) pick = &t;
    }
    if (pick) {
      *out = MSG{pick->hwnd, WM_TIMER, pick->id, reinterpret_cast<LPARAM>(pick->proc),
                 GetTickCount(), {}};
      if (remove) {
        pick->due = now + pick->elapse;
        pick->noticed = false;
      }
      return true;
    }
  }
  return false;
}

void Record(UserThread& me, const MSG& m) {
  me.messageTime = m.time;
  me.messagePos = m.pt;
}

// Before a mouse message reaches a window that does not hold the capture,
// the window chooses the cursor (WM_SETCURSOR), as on Windows.
void OfferCursor(UserThread& me, const MSG& m) {
  if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST || m.message == WM_MOUSEWHEEL ||
      m.message == WM_MOUSEHWHEEL || !m.hwnd)
    return;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    if (me.queue()->capture) return;
  }
  SendMessageW(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(HTCLIENT, m.message));
}

// Waits until input of `mask` kinds arrives, a timer falls due or `timeout`
// ms pass. Returns false on timeout.
bool WaitForInput(UserThread& me, DWORD mask, DWORD timeout, bool forGetMessage) {
  MessageQueue& q = *me.queue();
  ULONGLONG nextTimer;
  {
    std::lock_guard<std::mutex> lock(sync::SyncLock());
    nextTimer = (mask & QS_TIMER) ? q.NoticeDueTimers(GetTickCount64()) : 0;
    q.waitMask = mask;
    q.waitPresent = false;
    q.awaited = nullptr;
    q.waitingForMessage = forGetMessage;
  }
  DWORD wait = timeout;
  if (nextTimer) {
    ULONGLONG now = GetTickCount64();
    DWORD untilTimer = nextTimer > now ? static_cast<DWORD>(nextTimer - now) : 0;
    if (wait == INFINITE || untilTimer < wait) wait = untilTimer;
  }
  DWORD r = sync::WaitForObjects({me.queue()}, false, wait);
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  q.waitingForMessage = false;
  q.lastPump = GetTickCount64();
  if (r == WAIT_OBJECT_0) return true;
  if (nextTimer && (mask & QS_TIMER)) {
    q.NoticeDueTimers(GetTickCount64());
    return (q.changeBits & QS_TIMER) != 0;
  }
  return false;
}

BOOL Get(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) {
    SetLastError(ERROR_NOACCESS);
    return -1;
  }
  if (hwnd && hwnd != kThreadOnly && !LookupWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  UserThread& me = UserThread::Current();
  Filter f{hwnd, min, max, KindsOfFlags(0)};
  for (;;) {
    if (PeekOnce(me, msg, f, true)) {
      Record(me, *msg);
      OfferCursor(me, *msg);
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    WaitForInput(me, QS_ALLINPUT | QS_ALLPOSTMESSAGE, INFINITE, true);
  }
}

BOOL Peek(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags) {
  if (!msg) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  UserThread& me = UserThread::Current();
  Filter f{hwnd, min, max, KindsOfFlags(flags)};
  if (!PeekOnce(me, msg, f, (flags & PM_REMOVE) != 0)) return FALSE;
  Record(me, *msg);
  if (flags & PM_REMOVE) OfferCursor(me, *msg);
  return TRUE;
}

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return Get(msg, hwnd, filterMin, filterMax);
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return Get(msg, hwnd, filterMin, filterMax);
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  return Peek(msg, hwnd, filterMin, filterMax, remove);
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  return Peek(msg, hwnd, filterMin, filterMax, remove);
}

BOOL WaitMessage() {
  UserThread& me = UserThread::Current();
  ProcessIncomingSends(me);
  while (!WaitForInput(me, QS_ALLINPUT | QS_ALLPOSTMESSAGE, INFINITE, true)) {
  }
  return TRUE;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<w32::sync::Waitable>> set;
  for (DWORD i = 0; i < count; ++i) {
    auto obj = w32::sync::LookupWaitable(handles[i]);
    if (!obj) return WAIT_FAILED;
    set.push_back(std::move(obj));
  }
  UserThread& me = UserThread::Current();
  MessageQueue& q = *me.queue();
  set.push_back(me.queue());
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    ULONGLONG nextTimer;
    {
      std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
      nextTimer = (wakeMask & QS_TIMER) ? q.NoticeDueTimers(GetTickCount64()) : 0;
      q.waitMask = wakeMask;
      q.waitPresent = (flags & MWMO_INPUTAVAILABLE) != 0;
      q.awaited = nullptr;
      q.lastPump = GetTickCount64();
    }
    DWORD wait = milliseconds;
    ULONGLONG now = GetTickCount64();
    if (wait != INFINITE) {
      ULONGLONG spent = now - start;
      wait = spent >= wait ? 0 : static_cast<DWORD>(wait - spent);
    }
    bool timerCut = false;
    if (nextTimer) {
      DWORD untilTimer = nextTimer > now ? static_cast<DWORD>(nextTimer - now) : 0;
      if (wait == INFINITE || untilTimer < wait) {
        wait = untilTimer;
        timerCut = true;
      }
    }
    DWORD r = w32::sync::WaitForObjects(set, (flags & MWMO_WAITALL) != 0, wait);
    if (r == WAIT_TIMEOUT && timerCut) continue;  // a timer fell due: look again
    if (r == WAIT_OBJECT_0 + count && (flags & MWMO_WAITALL)) return WAIT_OBJECT_0;
    return r;
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask,
                                     waitAll ? MWMO_WAITALL : 0);
}

DWORD GetQueueStatus(UINT flags) {
  UserThread& me = UserThread::Current();
  MessageQueue& q = *me.queue();
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  q.NoticeDueTimers(GetTickCount64());
  DWORD present = q.PresentBits() & flags;
  DWORD changed = q.changeBits & flags;
  q.changeBits &= ~flags;
  return MAKELONG(changed, present);
}

BOOL GetInputState() {
  UserThread& me = UserThread::Current();
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  return (me.queue()->PresentBits() & (QS_KEY | QS_MOUSEBUTTON)) != 0;
}

LONG GetMessageTime() { return static_cast<LONG>(UserThread::Current().messageTime); }

DWORD GetMessagePos() {
  POINT p = UserThread::Current().messagePos;
  return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

}  // extern "C"
