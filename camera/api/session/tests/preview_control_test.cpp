// Moving the previews, and the shortcut hook that follows the receiver
// window.
#include "api/frame/error_codes.h"
#include "api/frame/receiver_window.h"
#include "session_fixture.h"

#include <w32/testing/ui.h>

#include <vector>

namespace mvcam {
namespace {

// Drives the session over scripted holders and judges it by effects: the first test counts the
// calls written in each slot's journal, the second collects the key messages that reach a real
// window. The receiver window is set apart from the session, so every change of it is followed by
// UpdateHotKeyHook before keys are pressed.
TEST_F(SessionTest, ResizeMovesEveryStartedSlot) {
  CMVCameraInterfacePrivate& session = Discovered();
  session.ResizeVideo(10, 20, 640, 480);  // nothing started: nothing moves
  EXPECT_TRUE(scripted::HolderJournals().empty());
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  ASSERT_EQ(session.StartSlot(1, Window(6)), 0);
  // Position and size become edges: 10 + 640 = 650 and 20 + 480 = 500.
  session.ResizeVideo(10, 20, 640, 480);
  EXPECT_EQ(Journal(0).Count("MoveDisplay 10,20,650,500"), 1);
  EXPECT_EQ(Journal(1).Count("MoveDisplay 10,20,650,500"), 1);
  // Rectangles whose edges an int cannot hold, or with a negative side,
  // move nothing.
  const int bad[][4] = {{INT32_MAX, 0, 1, 1}, {0, INT32_MAX - 5, 10, 10}, {0, 0, -1, 10},
                        {0, 0, 10, INT32_MIN}, {5, 5, INT32_MAX, 0}};
  // Counted after the valid move, so only a move made by a refused call changes it.
  const int moves = Journal(0).Count("MoveDisplay");
  for (auto& r : bad) EXPECT_EQ(session.ResizeVideo(r[0], r[1], r[2], r[3]), mvcam::err::kBadArgument) << r[0];
  EXPECT_EQ(Journal(0).Count("MoveDisplay"), moves);
  // A negative origin is valid as long as the sides are not negative: -5 + 10 = 5.
  EXPECT_EQ(session.ResizeVideo(-5, -5, 10, 10), 0);
  EXPECT_EQ(Journal(0).Count("MoveDisplay -5,-5,5,5"), 1);
}

// Filled by the window procedure and read by the test, which clears it first.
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
  // The receiver outlives a session, and a slot start sets it, so an earlier test may have left
  // one.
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
  // Of the two presses only one may arrive, with wParam 1.
  EXPECT_EQ(hotKeys, std::vector<WPARAM>{1});

  SetReceiverWindow(nullptr);
  session.UpdateHotKeyHook();
  w32::testing::PressKey(receiver, 'Q', true);
  w32::testing::PumpPending();
  // Still the one entry from before: Q added nothing.
  EXPECT_EQ(hotKeys.size(), 1u);
  DestroyWindow(receiver);
}

}  // namespace
}  // namespace mvcam
