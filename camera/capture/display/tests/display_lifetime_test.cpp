// Creating and destroying displays: a window that cannot be made, and
// destruction while the drawing worker waits inside a synchronous send to
// the display window.
#include "display_fixture.h"

#include <w32/sync.h>

#include <chrono>
#include <thread>

namespace {

using namespace displaytest;

// Waits, without handling any message, until a message sent by another
// thread waits for this one.
bool SendWaitsForThisThread(DWORD ms = 3000) {
  const DWORD start = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to 0.
  while (GetTickCount() - start < ms) {
    // The high word tells what is in the queue now. Asking does not deliver the message, so its
    // sender stays blocked, which is the state the tests need.
    if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) return true;
    Sleep(1);
  }
  return false;
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

using DisplayLifetime = DisplayTest;

TEST_F(DisplayLifetime, OwnWindowThatCannotBeCreatedIsReportedAndTheDisplayStaysUsable) {
  // Emptied first, so that the count of one below covers this creation alone. GetParam has no
  // value under TEST_F, so these tests construct their displays directly instead of calling Make.
  w32::testing::ClearPromptJournal();
  CShowVideoThread display;
  HWND gone = CreateWindowExW(0, L"DisplayTestParent", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  // Destroying the window leaves a handle that is no longer valid, which makes creating a child of
  // it fail with 1400, the invalid window handle error.
  DestroyWindow(gone);
  // True although there is no window: the result only says that the window thread started.
  EXPECT_TRUE(display.Create(gone, 0, 0, 100, 100));
  auto journal = w32::testing::PromptJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].request.kind, L"MessageBox");
  EXPECT_EQ(journal[0].request.text, L"创建视频预览窗口失败，错误码：1400");
  EXPECT_EQ(display.GetHWnd(), nullptr);
  EXPECT_FALSE(display.HasCanvas());
  EXPECT_FALSE(display.SetAngle(90));
  EXPECT_FALSE(display.SetCropBox(0, 0, 10, 10, 0));
  EXPECT_TRUE(display.GetFrame().empty());
  EXPECT_TRUE(display.GetCutImages().empty());
  w32::Image image;
  display.ComposeFrame(image);
  EXPECT_TRUE(image.IsNull());
}

TEST_F(DisplayLifetime, OwnWindowIsATopLevelShowVideoWindowWithItsCanvas) {
  CShowVideoThread display;
  ASSERT_TRUE(display.Create(nullptr, 5, 6, 325, 246));
  HWND window = display.GetHWnd();
  ASSERT_NE(window, nullptr);
  wchar_t text[64] = {};
  GetClassNameW(window, text, 64);
  EXPECT_STREQ(text, L"ShowVideoWindow");
  GetWindowTextW(window, text, 64);
  EXPECT_STREQ(text, L"ShowVideoWindow");
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_NE(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  EXPECT_TRUE(display.HasCanvas());
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right - r.left, 320);
}

TEST_F(DisplayLifetime, InWindowDisplayDestroyedOnItsThreadWhileTheWorkerWaitsInASend) {
  auto display = std::make_unique<CShowVideoImpl>();
  ASSERT_TRUE(display->Create(parent_, 0, 0, 200, 150));
  PutBgr(*display->InputSlot(0), Quarters(64, 48));
  // Makes sure the worker is already blocked in its send when the destructor starts.
  ASSERT_TRUE(SendWaitsForThisThread());
  const auto start = std::chrono::steady_clock::now();
  display.reset();
  // Half of the 3000 ms bound for one thread, so a destructor that sat out its wait without
  // answering the send would fail here.
  EXPECT_LT(MillisecondsSince(start), 1500);
}

TEST_F(DisplayLifetime, InWindowDisplayDestroyedElsewhereGivesUpAfterTheBoundAndLeavesNothingDangling) {
  auto display = std::make_unique<CShowVideoImpl>();
  ASSERT_TRUE(display->Create(parent_, 0, 0, 200, 150));
  // Read now, because the display is gone by the time the window is checked.
  HWND canvas = display->GetHWnd();
  PutBgr(*display->InputSlot(0), Quarters(64, 48));
  ASSERT_TRUE(SendWaitsForThisThread());
  // This thread handles nothing while another one destroys the display.
  long long spent = 0;
  std::thread destroyer([&] {
    const auto start = std::chrono::steady_clock::now();
    display.reset();
    spent = MillisecondsSince(start);
  });
  destroyer.join();
  // The lower bound leaves 100 ms for timer coarseness below the 3000 ms wait; the upper one lies
  // above two full waits, one for each worker, which make 6000 ms.
  EXPECT_GE(spent, 2900);
  EXPECT_LT(spent, 8000);
  // The worker's send and the close reach an orphaned canvas window.
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return !IsWindow(canvas); }, 3000));
}

TEST_F(DisplayLifetime, DisplaysComeAndGoWhileFramesFlow) {
  for (int round = 0; round < 6; ++round) {
    for (Kind kind : {Kind::InWindow, Kind::OwnWindow}) {
      std::unique_ptr<CShowVideoPro> display;
      if (kind == Kind::InWindow)
        display = std::make_unique<CShowVideoImpl>();
      else
        display = std::make_unique<CShowVideoThread>();
      ASSERT_TRUE(display->Create(kind == Kind::InWindow ? parent_ : nullptr, 0, 0, 160, 120));
      // The frame count grows from 3 to 8 and the pause from 0 to 5 ms over the rounds, so
      // destruction meets the workers at different moments.
      for (int i = 0; i < 3 + round; ++i) {
        mvcam::FrameSlot* in = display->InputSlot(0);
        ASSERT_TRUE(w32::testing::PumpUntil([&] { return mvcam::FrameSlotAcceptsFrame(*in); }, 3000));
        PutBgr(*in, i % 2 ? Quarters(96, 64) : Coordinates(96, 64));
        Sleep(static_cast<DWORD>(round));
      }
      // Nothing waits for the last frame to be shown, so it may still be on its way through the
      // workers here.
      display.reset();
    }
  }
}

}  // namespace
