// Injected mouse and key input, capture and focus, low-level keyboard
// hooks, key state and cursors.
#include "window_test_util.h"

#include <w32/error.h>
#include <w32/testing/ui.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using uitest::MakeChild;
using uitest::MakeTopLevel;
using uitest::Recorder;
using uitest::ScopedWindow;
namespace wt = w32::testing;

// Injects mouse and key input into real windows and checks what their procedures received.
// Injection only queues most messages, so a test injects, calls PumpPending to dispatch them, and
// then reads the shared Recorder's log, usually through Of, which copies the entries for one
// window and message in recorded order. Hooks are the exception: they run during the injection
// itself. Recorder and queue are shared between tests, so SetUp and TearDown empty both.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Get().Reset();
    wt::PumpPending();
  }
  void TearDown() override {
    wt::PumpPending();
    Recorder::Get().Reset();
  }
  std::vector<uitest::Seen> Of(HWND h, UINT m) {
    std::vector<uitest::Seen> out;
    for (auto& s : Recorder::Get().Log())
      if (s.hwnd == h && s.message == m) out.push_back(s);
    return out;
  }
};

TEST_F(InputTest, MouseMessagesCarryClientPointsAndButtonState) {
  ScopedWindow top(MakeTopLevel(100, 100, 300, 200, WS_POPUP | WS_VISIBLE));
  HWND child = MakeChild(top, 1, 50, 40, 100, 80);
  ASSERT_TRUE(wt::InjectMouse(child, WM_LBUTTONDOWN, 10, 20));
  ASSERT_TRUE(wt::InjectMouse(child, WM_MOUSEMOVE, 12, 21));
  ASSERT_TRUE(wt::InjectMouse(child, WM_LBUTTONUP, 12, 21));
  // The button release between the two moves keeps them from being merged into one, and this
  // second move shows the button state cleared.
  ASSERT_TRUE(wt::InjectMouse(child, WM_MOUSEMOVE, 13, 21));
  wt::PumpPending();
  auto down = Of(child, WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].lParam, MAKELPARAM(10, 20));
  EXPECT_EQ(down[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
  auto moves = Of(child, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(moves[1].wParam, 0u);
  POINT p;
  GetCursorPos(&p);
  // Popup origin, child offset and client point add up, as the popup has no frame: 100 + 50 + 13 =
  // 163.
  EXPECT_EQ(p.x, 100 + 50 + 13);
  EXPECT_EQ(p.y, 100 + 40 + 21);
  // A key message is refused by InjectMouse before anything is delivered.
  EXPECT_FALSE(wt::InjectMouse(child, WM_KEYDOWN, 0, 0));
}

TEST_F(InputTest, ConsecutiveMovesMerge) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  for (int i = 0; i < 5; ++i) wt::InjectMouse(w, WM_MOUSEMOVE, i, i);
  wt::PumpPending();
  auto moves = Of(w, WM_MOUSEMOVE);
  // Five moves wait in the queue unpumped, and only the last position, (4,4), survives.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(4, 4));
}

TEST_F(InputTest, CaptureTakesTheMouseWhereverItIs) {
  ScopedWindow top(MakeTopLevel(0, 0, 300, 300, WS_POPUP | WS_VISIBLE));
  HWND a = MakeChild(top, 1, 0, 0, 100, 100);
  HWND b = MakeChild(top, 2, 150, 0, 100, 100);
  Recorder::Get().SetHandler(a, [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_LBUTTONUP) ReleaseCapture();
    return false;
  });
  wt::InjectMouse(a, WM_LBUTTONDOWN, 50, 50);
  // The capture is taken in a's handler, so the press must be dispatched before the next input is
  // injected over b.
  wt::PumpPending();
  EXPECT_EQ(GetCapture(), a);
  wt::InjectMouse(b, WM_MOUSEMOVE, 10, 10);  // over b, but a has the capture
  wt::InjectMouse(b, WM_LBUTTONUP, 10, 10);
  wt::PumpPending();
  auto moves = Of(a, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  // b starts at x = 150 and a at 0, so b's point 10 becomes 160 for a, well outside a's width of
  // 100.
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(160, 10));  // in a's client coordinates
  EXPECT_EQ(Of(b, WM_MOUSEMOVE).size(), 0u);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Recorder::Get().Count(a, WM_CAPTURECHANGED), 1);
}

TEST_F(InputTest, ASecondQuickClickIsADoubleClickOnlyForClassesThatAskForIt) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  wt::Click(w, 10, 10);
  wt::Click(w, 11, 10);
  wt::PumpPending();
  // The double-click message replaces the second press rather than following it, so one of each is
  // recorded. The one pixel between the clicks is within the allowed distance.
  EXPECT_EQ(Recorder::Get().Count(w, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(Recorder::Get().Count(w, WM_LBUTTONDBLCLK), 1);

  // The style stays zero, without CS_DBLCLKS, so both presses must arrive as plain ones.
  WNDCLASSW wc{};
  wc.lpfnWndProc = uitest::RecordingProc;
  wc.lpszClassName = L"NoDoubleClicks";
  RegisterClassW(&wc);
  ScopedWindow plain(CreateWindowExW(0, L"NoDoubleClicks", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                                     50, nullptr, nullptr, nullptr, nullptr));
  wt::Click(plain, 5, 5);
  wt::Click(plain, 5, 5);
  wt::PumpPending();
  EXPECT_EQ(Recorder::Get().Count(plain, WM_LBUTTONDOWN), 2);
  EXPECT_EQ(Recorder::Get().Count(plain, WM_LBUTTONDBLCLK), 0);
}

TEST_F(InputTest, TheWheelCarriesItsDeltaAndTheScreenPoint) {
  ScopedWindow w(MakeTopLevel(200, 100, 100, 100, WS_POPUP | WS_VISIBLE));
  wt::InjectMouse(w, WM_MOUSEWHEEL, 10, 20, -WHEEL_DELTA);
  wt::PumpPending();
  auto wheel = Of(w, WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 1u);
  // The delta sits in the high word as a signed 16-bit value, so scrolling back must survive the
  // packing as a negative number.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -WHEEL_DELTA);
  // Unlike the other mouse messages, the wheel carries screen coordinates: 200 + 10 and 100 + 20.
  EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), 210);
  EXPECT_EQ(GET_Y_LPARAM(wheel[0].lParam), 120);
}

TEST_F(InputTest, KeysReachTheWindowWithStateAndCharacters) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  SHORT ctrlDuringKey = 0;
  Recorder::Get().SetHandler(w, [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    // The state is read inside the handler because it follows the messages taken so far; after the
    // pump Ctrl is already up again.
    if (m == WM_KEYDOWN && wp == 'W') ctrlDuringKey = GetKeyState(VK_CONTROL);
    return false;
  });
  wt::PressKey(w, 'A', false, true);  // Shift+A
  wt::PressKey(w, 'W', true);         // Ctrl+W
  wt::PressKey(w, VK_RETURN);
  wt::PumpPending();
  std::vector<WPARAM> chars;
  for (auto& s : Of(w, WM_CHAR)) chars.push_back(s.wParam);
  // Ctrl+W gives the control character 87 - 64 = 23. The capital A relies on Caps Lock being off,
  // since Shift would otherwise give a small letter.
  EXPECT_EQ(chars, (std::vector<WPARAM>{'A', 23, '\r'}));
  // The high bit of the SHORT means "down", so a held key reads as negative.
  EXPECT_LT(ctrlDuringKey, 0);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  auto downs = Of(w, WM_KEYDOWN);
  ASSERT_FALSE(downs.empty());
  // PressKey sends modifiers first, so the first key-down is Shift. Bits 16 to 23 of lParam hold
  // the scan code.
  EXPECT_EQ((downs[0].lParam >> 16) & 0xFF, 0x2A);  // Shift's scan code
  auto ups = Of(w, WM_KEYUP);
  ASSERT_FALSE(ups.empty());
  // On a key-up, bit 31 marks the release and bit 30 says the key was down before.
  EXPECT_NE(ups[0].lParam & (1L << 31), 0);
  EXPECT_NE(ups[0].lParam & (1L << 30), 0);
}

TEST_F(InputTest, CapsLockTogglesWhenItsMessageIsTaken) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  SHORT before = GetKeyState(VK_CAPITAL) & 1;
  wt::PressKey(w, VK_CAPITAL);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before);  // not yet pumped
  wt::PumpPending();
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before);
  wt::PressKey(w, 'A');
  wt::PumpPending();
  // A second press restores the toggle, so later tests find Caps Lock as it was.
  wt::PressKey(w, VK_CAPITAL);
  wt::PumpPending();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before);
  auto chars = Of(w, WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  // The letter was typed with the toggle flipped: if Caps Lock was on at the start, it is now off
  // and gives 'a'. Caps Lock itself adds no character.
  EXPECT_EQ(chars[0].wParam, before ? 'a' : 'A');
}

// Atomic because the hook writes them on its own thread while the test reads them.
std::atomic<int> g_hookCalls{0};
std::atomic<DWORD> g_hookThread{0};

// A nonzero result without CallNextHookEx drops the key. Only Q's press is dropped; its release
// and other keys are counted and passed on.
LRESULT CALLBACK SwallowQ(int code, WPARAM w, LPARAM l) {
  ++g_hookCalls;
  g_hookThread = GetCurrentThreadId();
  auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(l);
  if (code == HC_ACTION && w == WM_KEYDOWN && k->vkCode == 'Q') return 1;
  return CallNextHookEx(nullptr, code, w, l);
}

std::atomic<int> g_ctrlW{0};
// Reads Ctrl from inside the hook, which works only if the key state already includes modifiers
// whose messages are still queued.
LRESULT CALLBACK CtrlW(int code, WPARAM w, LPARAM l) {
  auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(l);
  if (code == HC_ACTION && w == WM_KEYDOWN && k->vkCode == 'W' && (GetKeyState(VK_CONTROL) & 0x8000))
    ++g_ctrlW;
  return CallNextHookEx(nullptr, code, w, l);
}

std::atomic<int> g_secondHook{0};
LRESULT CALLBACK Second(int code, WPARAM w, LPARAM l) {
  ++g_secondHook;
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(InputTest, LowLevelKeyboardHooksRunOnTheirThreadAndCanSwallowKeys) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  HANDLE installed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread hookThread([&] {
    HHOOK h = SetWindowsHookExW(WH_KEYBOARD_LL, SwallowQ, nullptr, 0);
    EXPECT_NE(h, nullptr);
    SetEvent(installed);
    // The hook is called through its thread's message handling, so this thread must keep pumping.
    // WAIT_OBJECT_0 means the stop event; waiting input gives the next value and another round.
    while (MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
      wt::PumpPending();
    UnhookWindowsHookEx(h);
  });
  // Waiting here fixes the order of installation: Second comes after SwallowQ and is therefore the
  // newest.
  WaitForSingleObject(installed, INFINITE);
  HHOOK second = SetWindowsHookExW(WH_KEYBOARD_LL, Second, nullptr, 0);
  g_hookCalls = 0;
  g_secondHook = 0;
  EXPECT_FALSE(wt::InjectKey(w, 'Q', true));  // swallowed
  EXPECT_TRUE(wt::InjectKey(w, 'Q', false));
  EXPECT_TRUE(wt::InjectKey(w, 'E', true));
  EXPECT_TRUE(wt::InjectKey(w, 'E', false));
  wt::PumpPending();
  // Four key events were injected, and both hooks saw each of them, including the press of Q that
  // SwallowQ then dropped.
  EXPECT_EQ(g_hookCalls.load(), 4);
  EXPECT_EQ(g_secondHook.load(), 4);  // the newest hook runs first, then passes on
  EXPECT_NE(g_hookThread.load(), GetCurrentThreadId());
  EXPECT_EQ(Recorder::Get().Count(w, WM_KEYDOWN), 1);  // only E
  // Q's release was not swallowed, so it arrives without a matching press.
  EXPECT_EQ(Recorder::Get().Count(w, WM_KEYUP), 2);
  EXPECT_TRUE(UnhookWindowsHookEx(second));
  EXPECT_FALSE(UnhookWindowsHookEx(second));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
  SetEvent(stop);
  // The thread unhooks before it ends, so after the join SwallowQ is certainly gone.
  hookThread.join();
  // The thread's end removed nothing twice; a new key meets no hook.
  g_hookCalls = 0;
  wt::InjectKey(w, 'Q', true);
  wt::InjectKey(w, 'Q', false);
  EXPECT_EQ(g_hookCalls.load(), 0);
  CloseHandle(installed);
  CloseHandle(stop);
}

TEST_F(InputTest, AHookSeesTheModifiersPressedBeforeItsKey) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  HHOOK h = SetWindowsHookExW(WH_KEYBOARD_LL, CtrlW, nullptr, 0);
  g_ctrlW = 0;
  // Nothing is pumped between the Ctrl press and W, so Ctrl's own message is still waiting when
  // the hook looks. The second W, without Ctrl, must not count.
  wt::PressKey(w, 'W', true);
  wt::PressKey(w, 'W');
  EXPECT_EQ(g_ctrlW.load(), 1);
  UnhookWindowsHookEx(h);
}

TEST_F(InputTest, UnsupportedHooksFailClearly) {
  // Clearing the error first keeps an old value from satisfying the check. WH_CBT is a real hook
  // type that is not supported, while 99 is no type at all, hence the two error codes.
  SetLastError(0);
  EXPECT_EQ(SetWindowsHookExW(WH_CBT, Second, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(SetWindowsHookExW(99, Second, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER));
}

TEST_F(InputTest, FocusMovesWithMessages) {
  ScopedWindow top(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  HWND a = MakeChild(top, 1, 0, 0, 10, 10);
  HWND b = MakeChild(top, 2, 20, 0, 10, 10);
  SetFocus(a);
  // Drops the messages from creating the windows and from the first SetFocus, so the counts below
  // cover the one change.
  Recorder::Get().Clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(Recorder::Get().Count(a, WM_KILLFOCUS), 1);
  EXPECT_EQ(Recorder::Get().Count(b, WM_SETFOCUS), 1);
  // With no target window the key goes to the one holding the focus.
  wt::PressKey(nullptr, 'X');
  wt::PumpPending();
  EXPECT_EQ(Recorder::Get().Count(b, WM_KEYDOWN), 1);  // the focus window of the foreground
  DestroyWindow(b);
  // Destroying the focus window leaves no focus; it does not go back to a.
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, StandardCursorsAreRecorded) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
  ASSERT_NE(arrow, nullptr);
  // Standard cursors are shared, so loading one again gives the same handle, and handles can be
  // compared directly.
  EXPECT_EQ(arrow, LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_NE(arrow, cross);
  SetCursor(cross);
  EXPECT_EQ(wt::CurrentCursorId(), 32515u);
  EXPECT_EQ(SetCursor(arrow), cross);
  EXPECT_EQ(wt::CurrentCursorId(), 32512u);
  SetLastError(0);
  // A module handle asks for that module's own cursor resource instead of a standard one, and the
  // lookup fails with a resource error.
  EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(0x10), L"MyCursor"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace
