// DispatchMessageA/W and TranslateMessage.
#include "user/input_state.h"
#include "user/keyboard_layout.h"
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

namespace w32 {
namespace user {

namespace {

// A timer message carries its callback in lParam; only a callback that one
// of this thread's timers really has is called.
bool IsLiveTimerProc(UserThread& me, const MSG& m) {
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  for (const Timer& t : me.queue()->timers)
    if (t.hwnd == m.hwnd && t.id == m.wParam && reinterpret_cast<LPARAM>(t.proc) == m.lParam)
      return true;
  return false;
}

LRESULT Dispatch(const MSG* msg, bool ansi) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UserThread& me = UserThread::Current();
  if (msg->message == WM_TIMER && msg->lParam) {
    if (!IsLiveTimerProc(me, *msg)) return 0;
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto win = LookupWindowOrFail(msg->hwnd);
  if (!win) return 0;
  if (win->tid != me.tid()) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  return CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam, ansi);
}

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

LRESULT DispatchMessageW(const MSG* msg) { return Dispatch(msg, false); }

LRESULT DispatchMessageA(const MSG* msg) { return Dispatch(msg, true); }

// A key-down becomes a character message posted to the same window: WM_CHAR
// (WM_SYSCHAR with Alt) for the character the key gives under the current
// Shift, Ctrl and Caps Lock states.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
    return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
  }
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  wchar_t ch = CharacterOfKey(static_cast<UINT>(msg->wParam), shift, ctrl, caps);
  if (!ch) return TRUE;
  UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  PostMessageW(msg->hwnd, charMessage, ch, msg->lParam);
  return TRUE;
}

}  // extern "C"
