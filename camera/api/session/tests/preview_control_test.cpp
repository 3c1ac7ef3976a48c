// Moving the previews, and the shortcut hook that follows the receiver
// window.
#include "api/frame/receiver_window.h"
#include "session_fixture.h"

#include <w32/testing/ui.h>

#include <vector>

namespace mvcam {
namespace {

TEST_F(SessionTest, ResizeMovesEveryStartedSlot) {
  CMVCameraInterfacePrivate& session = Discovered();
  session.ResizeVideo(10, 20, 640, 480);  // nothing started: nothing moves
  EXPECT_TRUE(scripted::HolderJournals().empty());
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  ASSERT_EQ(session.StartSlot(1, Window(6)), 0);
  session.ResizeVideo(10, 20, 640, 480);
  EXPECT_EQ(Journal(0).Count("MoveDisplay 10,20,650,500"), 1);
  EXPECT_EQ(Journal(1).Count("MoveDisplay 10,20,650,500"), 1);
}

std::vector<WPARAM> hotKeys;

LRESULT CALLBACK Receiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 50001) hotKeys.push_back(wParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND ReceiverPopup() {
  WNDCLASSW cls = {};
  cls.lpfnWndProc = Receiver;
  cls.lpszClassName = L"HotKeyReceiverWindow";
  RegisterClassW(&cls);
  return CreateWindowExW(0, L"HotKeyReceiverWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST_F(SessionTest, ShortcutsReachTheReceiverOnlyWhileThereIsOne) {
  SetReceiverWindow(nullptr);
  CMVCameraInterfacePrivate& session = Discovered();
  HWND receiver = ReceiverPopup();
  hotKeys.clear();
  w32::testing::PressKey(receiver, 'W', true);
  w32::testing::PumpPending();
  EXPECT_TRUE(hotKeys.empty());

  SetReceiverWindow(receiver);
  session.UpdateHotKeyHook();
  w32::testing::PressKey(receiver, 'W', true);
  w32::testing::PressKey(receiver, 'W', false);
  w32::testing::PumpPending();
  EXPECT_EQ(hotKeys, std::vector<WPARAM>{1});

  SetReceiverWindow(nullptr);
  session.UpdateHotKeyHook();
  w32::testing::PressKey(receiver, 'Q', true);
  w32::testing::PumpPending();
  EXPECT_EQ(hotKeys.size(), 1u);
  DestroyWindow(receiver);
}

}  // namespace
}  // namespace mvcam
