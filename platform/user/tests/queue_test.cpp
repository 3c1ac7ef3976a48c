// Posting, retrieving, waiting, timers and WM_PAINT.
#include "window_test_util.h"

#include <w32/error.h>
#include <w32/testing/ui.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using uitest::MakeChild;
using uitest::MakeTopLevel;
using uitest::Recorder;
using uitest::ScopedWindow;

// Messages are put into a thread's queue by posts, timers or invalid areas, then taken out with
// GetMessageW, PeekMessageW or a wait, checking order and filters. The tests share one Recorder,
// which counts what window procedures and the timer callback receive. SetUp resets it and pumps
// what is pending, and TearDown empties the queue, because all tests run on the same thread and a
// leftover message would show up in the next one. Tests that need a second thread join it before
// reading its results.
class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Get().Reset();
    w32::testing::PumpPending();
  }
  void TearDown() override {
    MSG m;
    // Whatever the test left is removed without being dispatched.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    Recorder::Get().Reset();
  }
};

TEST_F(QueueTest, PostedMessagesArriveInOrder) {
  ScopedWindow w(MakeTopLevel(0, 0, 10, 10, WS_POPUP));
  // wParam carries the number of the post, so the loop below can check the order.
  for (UINT i = 0; i < 50; ++i) ASSERT_TRUE(PostMessageW(w, WM_USER, i, 0));
  MSG m;
  for (UINT i = 0; i < 50; ++i) {
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, w.get());
    EXPECT_EQ(m.wParam, i);
  }
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, PostToNoWindowGoesToTheCallersThread) {
  ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 5, 1, 2));
  MSG m;
  // A window handle of -1 asks only for messages that belong to no window.
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
}

TEST_F(QueueTest, PostThreadMessageReachesAnotherThreadsQueue) {
  std::atomic<DWORD> tid{0};
  std::atomic<UINT> got{0};
  std::thread t([&] {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    // Published only after the queue exists, so a nonzero tid tells the test that it can post.
    tid = GetCurrentThreadId();
    while (GetMessageW(&m, nullptr, 0, 0)) got = m.message;
  });
  while (!tid) std::this_thread::yield();
  EXPECT_TRUE(PostThreadMessageW(tid, WM_APP + 1, 0, 0));
  // Ends the thread's GetMessageW loop. It is posted after WM_APP, so that message is stored in
  // got first.
  EXPECT_TRUE(PostThreadMessageW(tid, WM_QUIT, 0, 0));
  t.join();
  EXPECT_EQ(got.load(), static_cast<UINT>(WM_APP + 1));
  SetLastError(0);
  // The thread has been joined, so its id no longer names a queue.
  EXPECT_FALSE(PostThreadMessageW(tid, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(QueueTest, PeekLeavesOrTakesAndFilters) {
  ScopedWindow a(MakeTopLevel(0, 0, 10, 10, WS_POPUP));
  ScopedWindow b(MakeTopLevel(0, 0, 10, 10, WS_POPUP));
  PostMessageW(a, WM_USER + 1, 0, 0);
  PostMessageW(b, WM_USER + 2, 0, 0);
  PostMessageW(a, WM_APP, 0, 0);
  MSG m;
  // PM_NOREMOVE leaves the first message in place, so it is still there for the last retrieval. In
  // between, the filters on window b and on WM_APP pass over it although it is older.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, MessagesOfADestroyedWindowAreDropped) {
  HWND w = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
  PostMessageW(w, WM_USER, 0, 0);
  DestroyWindow(w);
  MSG m;
  // The filter keeps other messages of the thread out of the check.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(QueueTest, QuitComesAfterPostedMessages) {
  // Quitting sets a state of the queue that is reported once no posted message is left, so the
  // later post still comes out first. GetMessageW returns zero for it, with the exit code in
  // wParam.
  PostQuitMessage(3);
  PostMessageW(nullptr, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(QueueTest, PointerMessagesCannotBePosted) {
  ScopedWindow w(MakeTopLevel(0, 0, 10, 10, WS_POPUP));
  SetLastError(0);
  // WM_SETTEXT carries a pointer that might be gone by the time a posted message is read, so it
  // can only be sent.
  EXPECT_FALSE(PostMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
}

TEST_F(QueueTest, MsgWaitWakesForAPostFromAnotherThreadAndForHandles) {
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD me = GetCurrentThreadId();
  std::thread poster([&] {
    // The delay gives the main thread time to be waiting already when the post comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessageW(me, WM_APP, 0, 0);
  });
  // With one handle, WAIT_OBJECT_0 + 1 means input and WAIT_OBJECT_0 means the event.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  // The message was seen by that wait: only new input ends the next one...
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 30, QS_ALLINPUT),
            static_cast<DWORD>(WAIT_TIMEOUT));
  // ...unless the caller asks for input that is waiting at all.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &ev, 30, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0 + 1);
  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // The event is manual-reset, so it stays set through the next wait and still counts for the
  // wait-all after it.
  SetEvent(ev);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  // Wait-all needs the handle and input.
  PostMessageW(nullptr, WM_APP, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &ev, 1000, QS_ALLINPUT, MWMO_WAITALL), WAIT_OBJECT_0);
  PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
  CloseHandle(ev);
}

TEST_F(QueueTest, GetQueueStatusReportsNewAndPresentInput) {
  PostMessageW(nullptr, WM_APP, 0, 0);
  // The high word tells what is in the queue now, the low word what came since the last look.
  // Reading clears only the low word, so the second call still reports the message as present but
  // no longer as new.
  DWORD s = GetQueueStatus(QS_ALLINPUT);
  EXPECT_TRUE(HIWORD(s) & QS_POSTMESSAGE);
  EXPECT_TRUE(LOWORD(s) & QS_POSTMESSAGE);
  s = GetQueueStatus(QS_ALLINPUT);
  EXPECT_TRUE(HIWORD(s) & QS_POSTMESSAGE);
  EXPECT_FALSE(LOWORD(s) & QS_POSTMESSAGE);
}

// Each tick is recorded as message 1 with no window, which is what the pump condition in the timer
// test counts.
void CALLBACK CountTicks(HWND, UINT, UINT_PTR, DWORD) { Recorder::Get().Add({nullptr, 1, 0, 0, 0}); }

TEST_F(QueueTest, TimersFireWhenTheQueueIsOtherwiseEmpty) {
  ScopedWindow w(MakeTopLevel(0, 0, 10, 10, WS_POPUP));
  ASSERT_EQ(SetTimer(w, 7, 10, nullptr), 7u);
  // Several periods of 10 ms pass without pumping, so the timer is long due when WM_USER is
  // posted.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  PostMessageW(w, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));  // posted first, however late the timer
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(m.wParam, 7u);
  // One tick however long the thread did not pump.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_TRUE(KillTimer(w, 7));
  // The first call removed the timer, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(w, 7));

  // Without a window the system picks the id, and the returned value is the one to kill the timer
  // with.
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountTicks);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(w32::testing::PumpUntil([] { return Recorder::Get().Count(nullptr, 1) >= 3; }, 2000));
  EXPECT_TRUE(KillTimer(nullptr, id));
}

// Each WM_USER posts the next one, so the queue never runs dry; the short sleep keeps it from
// spinning.
LRESULT CALLBACK PostsToItself(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PostMessageW(hwnd, WM_USER, 0, 0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(QueueTest, PumpUntilKeepsItsDeadlineWhileMessagesKeepComing) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PostsToItself;
  wc.lpszClassName = L"PostsToItself";
  RegisterClassW(&wc);
  ScopedWindow w(CreateWindowExW(0, L"PostsToItself", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr));
  ASSERT_TRUE(PostMessageW(w, WM_USER, 0, 0));
  const auto start = std::chrono::steady_clock::now();
  // A pump that looked at the clock only when the queue was empty would never return here. The
  // two-second bound below is wide, to allow for a slow machine.
  EXPECT_FALSE(w32::testing::PumpUntil([] { return false; }, 100));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(QueueTest, GetMessageWaitsForATimer) {
  UINT_PTR id = SetTimer(nullptr, 0, 30, nullptr);
  auto start = std::chrono::steady_clock::now();
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(m.wParam, id);
  // Five milliseconds under the period, to leave room for timer precision.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  KillTimer(nullptr, id);
}

TEST_F(QueueTest, PaintComesLastAndUntilValidated) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  // Takes care of the first paint of the shown window, so only the rectangle below is invalid
  // afterwards.
  w32::testing::PumpPending();
  Recorder::Get().Clear();
  RECT r{10, 10, 20, 20};
  InvalidateRect(w, &r, FALSE);
  PostMessageW(w, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  // Not validated: it comes again.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  RECT u;
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.right, 20);
  DispatchMessageW(&m);  // the default procedure paints and validates
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, BeginPaintReportsTheInvalidAreaAndErasing) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  w32::testing::PumpPending();
  RECT a{0, 0, 10, 10}, b{50, 60, 70, 80};
  InvalidateRect(w, &a, FALSE);
  // The two areas join into one from (0, 0) to (70, 80). One request to erase is enough to set
  // fErase, even though the other did not ask.
  InvalidateRect(w, &b, TRUE);
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  EXPECT_EQ(ps.rcPaint.left, 0);
  EXPECT_EQ(ps.rcPaint.bottom, 80);
  EXPECT_TRUE(ps.fErase);
  EndPaint(w, &ps);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  // A band cut off the top leaves the rest.
  InvalidateRect(w, nullptr, FALSE);
  RECT top{0, 0, 100, 30};
  ValidateRect(w, &top);
  GetUpdateRect(w, &u, FALSE);
  EXPECT_EQ(u.top, 30);
  ValidateRect(w, nullptr);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

TEST_F(QueueTest, HiddenWindowsCollectNoPaintAndUpdateWindowPaintsAtOnce) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 100, WS_POPUP));
  // Nothing is visible, so this leaves no invalid area; showing the window is what makes it due
  // for painting.
  InvalidateRect(w, nullptr, TRUE);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  ShowWindow(w, SW_SHOWNA);
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
  Recorder::Get().Clear();
  // Sends WM_PAINT straight to the procedure without the queue, so the counts are there before
  // anything is pumped.
  UpdateWindow(w);
  EXPECT_EQ(Recorder::Get().Count(w, WM_PAINT), 1);
  EXPECT_EQ(Recorder::Get().Count(w, WM_ERASEBKGND), 1);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

TEST_F(QueueTest, TheThreadsWindowsGoWhenItEnds) {
  // Written by the thread and read only after join. A plain handle is kept here, since the end of
  // the thread is what must destroy the window.
  HWND w = nullptr;
  std::thread t([&] {
    w = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    MakeChild(w, 1, 0, 0, 5, 5);
  });
  t.join();
  EXPECT_FALSE(IsWindow(w));
  // The thread is gone: no procedure of its windows runs any more.
  EXPECT_EQ(Recorder::Get().Count(w, WM_DESTROY), 0);
  EXPECT_EQ(Recorder::Get().Count(w, WM_NCDESTROY), 0);
}

}  // namespace
