// The shortcut hook: which key events are commands, and what a receiver
// window gets when keys are pressed anywhere.
#include "api/hotkey/hot_key.h"

#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using mvcam::HotKeyCommand;
using mvcam::HotKeyHook;

TEST(HotKeyCommand, CtrlWithQWorE) {
  EXPECT_EQ(HotKeyCommand(HC_ACTION, WM_KEYDOWN, 'Q', true), 0);
  EXPECT_EQ(HotKeyCommand(HC_ACTION, WM_KEYDOWN, 'W', true), 1);
  EXPECT_EQ(HotKeyCommand(HC_ACTION, WM_KEYDOWN, 'E', true), 2);
  EXPECT_EQ(HotKeyCommand(HC_ACTION, WM_KEYDOWN, 'W', false), -1);   // no Ctrl
  EXPECT_EQ(HotKeyCommand(HC_ACTION, WM_KEYUP, 'W', true), -1);      // release
  EXPECT_EQ(HotKeyCommand(HC_ACTION, WM_SYSKEYDOWN, 'W', true), -1);  // with Alt
  EXPECT_EQ(HotKeyCommand(HC_ACTION, WM_KEYDOWN, 'R', true), -1);
  EXPECT_EQ(HotKeyCommand(1, WM_KEYDOWN, 'W', true), -1);            // not an action
}

// A window procedure is a plain function that cannot capture anything, so the messages are
// collected here. Tests clear it before they press keys.
std::vector<std::pair<WPARAM, LPARAM>> received;

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 50001) received.emplace_back(wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* name) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ReceiverProc;
  wc.lpszClassName = L"HotKeyReceiver";
  // Registering the class again fails on later calls and the result is ignored, since the first
  // registration serves them too.
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"HotKeyReceiver", name, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                         100, nullptr, nullptr, nullptr, nullptr);
}

TEST(HotKeyHook, PostsToTheReceiverWhicheverWindowHasTheFocus) {
  HWND receiver = MakeWindow(L"receiver");
  HWND other = MakeWindow(L"other");
  ASSERT_TRUE(receiver && other);
  // The focus is put on the window that is not the receiver, so a message arriving at the receiver
  // cannot be explained by focus.
  SetFocus(other);
  HotKeyHook hook([&] { return receiver; });
  ASSERT_TRUE(hook.Install(nullptr));
  // A second Install on the same object answers true because its hook is already in place.
  EXPECT_TRUE(hook.Install(nullptr));
  received.clear();

  struct {
    UINT key;
    bool ctrl;
  } presses[] = {{'W', true}, {'Q', true}, {'E', true}, {'W', false}, {'A', true}};
  for (const auto& p : presses) EXPECT_TRUE(w32::testing::PressKey(nullptr, p.key, p.ctrl));
  // Waits up to a second for the three expected messages. The pump after it picks up a surplus one
  // that the plain W or Ctrl+A might have caused.
  w32::testing::PumpUntil([] { return received.size() >= 3; }, 1000);
  w32::testing::PumpPending();
  // The presses were W, Q, E, so the commands arrive as 1, 0, 2; lParam stays 0.
  std::vector<std::pair<WPARAM, LPARAM>> expected = {{1, 0}, {0, 0}, {2, 0}};
  EXPECT_EQ(received, expected);

  // Removed, the hook posts nothing more.
  hook.Remove();
  EXPECT_FALSE(hook.Installed());
  received.clear();
  // The same press produced command 1 while the hook was installed.
  w32::testing::PressKey(nullptr, 'W', true);
  w32::testing::PumpPending();
  EXPECT_TRUE(received.empty());
  DestroyWindow(other);
  DestroyWindow(receiver);
}

TEST(HotKeyHook, WithoutAReceiverNothingIsPosted) {
  HWND window = MakeWindow(L"focus");
  HotKeyHook hook([] { return HWND(nullptr); });
  ASSERT_TRUE(hook.Install(nullptr));
  received.clear();
  // Ctrl+E is still recognised as a command; it is the null window from the callback that prevents
  // the post.
  EXPECT_TRUE(w32::testing::PressKey(nullptr, 'E', true));
  w32::testing::PumpPending();
  EXPECT_TRUE(received.empty());
  // One hook a process.
  HotKeyHook second([] { return HWND(nullptr); });
  // The first hook is still alive and holds the process-wide claim, so another object is refused.
  EXPECT_FALSE(second.Install(nullptr));
  DestroyWindow(window);
}

}  // namespace
