// The test side of the headless window system: input injection, pumping,
// the modal-prompt responder's script and journal, and what the screen
// shows. Exported from libw32.so for tests and simulators; product code
// never calls it.
#pragma once

#include <w32/hresult.h>
#include <w32/imaging.h>
#include <w32/types.h>
#include <w32/user.h>

#include <functional>
#include <string>
#include <vector>

namespace w32 {
namespace testing {

// ---- Input. Coordinates are client coordinates of `hwnd`, the window
// under the mouse. Messages are queued for the window's thread as real
// input: the thread with mouse capture gets them at its capture window, a
// second click within the double-click time on a CS_DBLCLKS window comes as
// a double click, consecutive moves merge, and mouse key flags (MK_) follow
// the buttons and keys that are down.
//
// `message` is one of WM_MOUSEMOVE, WM_LBUTTONDOWN/UP, WM_RBUTTONDOWN/UP,
// WM_MBUTTONDOWN/UP, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MOUSEWHEEL
// (`wheelDelta` in multiples of WHEEL_DELTA). Returns FALSE for a bad window
// or message, or when a low-level mouse hook swallowed the event.
W32API BOOL InjectMouse(HWND hwnd, UINT message, int x, int y, int wheelDelta = 0);

// A key event: through the low-level keyboard hooks, then (unless a hook
// swallowed it, which gives FALSE) as WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* with
// Alt) to `hwnd`, or to the focus window of the foreground window's thread
// when `hwnd` is null.
W32API BOOL InjectKey(HWND hwnd, UINT vk, bool down);

// Makes the next button press a single click whatever came before (a
// second press soon after one at the same place is a double click).
W32API void ForgetLastClick();

// Shorthands: a left click; a left-button drag in `steps` moves; a key
// press (down and up), with Ctrl, Shift or Alt held around it when asked.
W32API BOOL Click(HWND hwnd, int x, int y);
W32API BOOL Drag(HWND hwnd, POINT from, POINT to, int steps = 4, UINT button = MK_LBUTTON);
W32API BOOL PressKey(HWND hwnd, UINT vk, bool ctrl = false, bool shift = false, bool alt = false);

// ---- Pumping on the calling thread.
// Handles every message that is waiting now (paint and due timers
// included) and returns how many; WM_QUIT is left in the queue.
W32API int PumpPending(int limit = 10000);
// Pumps until `done` holds or `timeoutMs` pass; returns whether it held.
W32API bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// ---- What the screen shows of a window's client area: its surface, with
// the visible child windows (their frames drawn) laid over it unless
// `withChildren` is false. Pixels nobody drew are white.
// A 24-bit top-down picture of the client area; false for a bad window or
// an empty client area.
W32API bool CaptureWindow(HWND hwnd, Image* out, bool withChildren = true);
// One pixel of that picture; CLR_INVALID outside it.
W32API COLORREF WindowPixel(HWND hwnd, int x, int y, bool withChildren = true);
// The picture as a PNG file, for looking at a failed test.
W32API HRESULT DumpWindowPng(HWND hwnd, const wchar_t* path, bool withChildren = true);

// ---- The cursor last set with SetCursor, as its standard id (32512 for
// IDC_ARROW ...), 0 for none or another cursor.
W32API UINT CurrentCursorId();

// ---- The responder of modal prompts.
struct ScriptedAnswer {
  std::wstring kind;          // empty: any kind ("MessageBox", ...)
  std::wstring textContains;  // empty: any prompt; else part of its text or caption
  int answer = 0;
  std::wstring text;
};
struct PromptJournalEntry {
  PromptRequest request;
  PromptReply reply;
  DWORD threadId = 0;
};
// Answers are used once, first match first.
W32API void ScriptPromptAnswer(const ScriptedAnswer& answer);
W32API void ClearPromptScript();
W32API std::vector<PromptJournalEntry> PromptJournal();
W32API void ClearPromptJournal();

}  // namespace testing
}  // namespace w32
