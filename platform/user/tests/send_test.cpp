// Sending across threads: blocking, handling sends while waiting, time
// outs, hung receivers and receivers that end.
#include "window_test_util.h"

#include <w32/error.h>
#include <w32/testing/ui.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using uitest::MakeTopLevel;
using uitest::Recorder;
using uitest::ScopedWindow;

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override { Recorder::Get().Reset(); }
  void TearDown() override { Recorder::Get().Reset(); }
};

// A thread with one window that pumps until told to stop.
class WindowThread {
 public:
  explicit WindowThread(uitest::Handler handler = nullptr) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready, handler] {
      hwnd_ = MakeTopLevel(0, 0, 50, 50, WS_POPUP);
      if (handler) Recorder::Get().SetHandler(hwnd_, handler);
      tid_ = GetCurrentThreadId();
      SetEvent(ready);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~WindowThread() { Stop(); }
  void Stop() {
    if (thread_.joinable()) {
      PostThreadMessageW(tid_, WM_QUIT, 0, 0);
      thread_.join();
    }
  }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
};

// A thread with one window that does not pump until released, so sends to
// the window wait meanwhile. Released, it pumps until WM_QUIT when asked to,
// or else ends without ever pumping.
class StalledWindowThread {
 public:
  explicit StalledWindowThread(bool pumpWhenReleased) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready, pumpWhenReleased] {
      hwnd_ = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
      tid_ = GetCurrentThreadId();
      SetEvent(ready);
      WaitForSingleObject(release_, INFINITE);
      if (!pumpWhenReleased) return;
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~StalledWindowThread() {
    Release();
    if (thread_.joinable()) {
      PostThreadMessageW(tid_, WM_QUIT, 0, 0);
      thread_.join();
    }
    CloseHandle(release_);
  }
  void Release() { SetEvent(release_); }
  void Join() { thread_.join(); }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }

 private:
  HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
};

TEST_F(SendTest, ACrossThreadSendRunsOnTheOwnerAndReturnsItsResult) {
  WindowThread other([](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_USER) return false;
    *r = static_cast<LRESULT>(w * 2);
    return true;
  });
  EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER, 21, 0), 42);
  for (auto& s : Recorder::Get().Log()) {
    if (s.message == WM_USER) {
      EXPECT_EQ(s.tid, other.tid());
    }
  }
}

TEST_F(SendTest, TheSenderHandlesSendsToItsOwnWindowsWhileWaiting) {
  ScopedWindow mine(MakeTopLevel(0, 0, 10, 10, WS_POPUP));
  Recorder::Get().SetHandler(mine, [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 1) return false;
    *r = 5;
    return true;
  });
  HWND mineHwnd = mine;
  WindowThread other([mineHwnd](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER) return false;
    // Calls back into the sender's window while the sender waits.
    *r = SendMessageW(mineHwnd, WM_USER + 1, 0, 0) + 1;
    return true;
  });
  EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER, 0, 0), 6);
}

// Two threads send to each other's window at the same moment, many times;
// neither may block the other for good. Run under ThreadSanitizer too.
TEST_F(SendTest, TwoThreadsSendingToEachOtherAtOnceNeverDeadlock) {
  constexpr int kRounds = 300;
  HWND windows[2] = {};
  std::atomic<int> created{0};
  std::atomic<long> sum[2] = {{0}, {0}};
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto body = [&](int self) {
    windows[self] = MakeTopLevel(0, 0, 10, 10, WS_POPUP);
    Recorder::Get().SetHandler(windows[self], [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
      if (m != WM_APP) return false;
      *r = static_cast<LRESULT>(w + 1);
      return true;
    });
    ++created;
    WaitForSingleObject(go, INFINITE);
    HWND peer = windows[1 - self];
    for (int i = 0; i < kRounds; ++i) sum[self] += SendMessageW(peer, WM_APP, i, 0);
    // Serve the peer until it is done too.
    w32::testing::PumpUntil([&] { return created.load() == 3; }, 60000);
  };
  std::thread a([&] { body(0); });
  std::thread b([&] { body(1); });
  while (created.load() < 2) std::this_thread::yield();
  SetEvent(go);
  // Each thread pumps its partner's sends while waiting for its own.
  const long expected = static_cast<long>(kRounds) * (kRounds + 1) / 2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((sum[0].load() != expected || sum[1].load() != expected) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ++created;
  a.join();
  b.join();
  EXPECT_EQ(sum[0].load(), expected);
  EXPECT_EQ(sum[1].load(), expected);
  CloseHandle(go);
}

TEST_F(SendTest, SendMessageTimeoutGivesUpButTheMessageStillArrives) {
  StalledWindowThread other(true);
  HWND target = other.hwnd();
  DWORD_PTR result = 99;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutW(target, WM_USER + 3, 0, 0, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 99u);
  other.Release();
  EXPECT_TRUE(w32::testing::PumpUntil(
      [&] { return Recorder::Get().Count(target, WM_USER + 3) == 1; }, 5000));
  EXPECT_EQ(SendMessageTimeoutW(target, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &result), 1);
  EXPECT_EQ(result, 3u);  // "top"
  PostThreadMessageW(other.tid(), WM_QUIT, 0, 0);
  other.Join();
}

TEST_F(SendTest, AbortIfHungReturnsAtOnceForAThreadThatStoppedPumping) {
  StalledWindowThread other(false);
  HWND target = other.hwnd();
  EXPECT_FALSE(IsHungAppWindow(target));
  // A receiver counts as hung after five seconds without pumping.
  std::this_thread::sleep_for(std::chrono::milliseconds(5200));
  EXPECT_TRUE(IsHungAppWindow(target));
  auto start = std::chrono::steady_clock::now();
  DWORD_PTR result = 0;
  EXPECT_EQ(SendMessageTimeoutW(target, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 5000, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  other.Release();
  other.Join();
}

TEST_F(SendTest, ASenderWaitingOnAThreadThatEndsGetsZero) {
  StalledWindowThread other(false);  // ends without ever pumping
  HWND target = other.hwnd();
  std::thread ender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    other.Release();
  });
  EXPECT_EQ(SendMessageW(target, WM_USER, 0, 0), 0);
  ender.join();
  other.Join();
  EXPECT_FALSE(IsWindow(target));
  // The message never reached the window, which is gone without it.
  EXPECT_EQ(Recorder::Get().Count(target, WM_USER), 0);
}

TEST_F(SendTest, ReplyMessageReleasesTheSenderEarly) {
  HANDLE replied = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WindowThread other([&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER) return false;
    EXPECT_TRUE(InSendMessage());
    EXPECT_TRUE(ReplyMessage(11));
    EXPECT_EQ(InSendMessageEx(nullptr) & ISMEX_REPLIED, static_cast<DWORD>(ISMEX_REPLIED));
    SetEvent(replied);
    WaitForSingleObject(finish, 5000);
    *r = 12;
    return true;
  });
  EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER, 0, 0), 11);
  EXPECT_EQ(WaitForSingleObject(replied, 5000), WAIT_OBJECT_0);
  SetEvent(finish);
  other.Stop();
  CloseHandle(replied);
  CloseHandle(finish);
}

// A send that arrives while the receiver is between handling the sends it
// had and looking at its queue must still wake it.
TEST_F(SendTest, BackToBackSendsFromOneThreadAreNeverLeftWaiting) {
  std::atomic<int> handled{0};
  WindowThread other([&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 7) return false;
    ++handled;
    *r = 1;
    return true;
  });
  int lost = 0;
  for (int i = 0; i < 20000 && lost == 0; ++i) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(other.hwnd(), WM_USER + 7, 0, 0, SMTO_NORMAL, 2000, &result)) ++lost;
  }
  EXPECT_EQ(lost, 0);
}

TEST_F(SendTest, SendNotifyMessageDoesNotWait) {
  HANDLE block = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WindowThread other([&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER) WaitForSingleObject(block, 5000);
    return false;
  });
  EXPECT_TRUE(SendNotifyMessageW(other.hwnd(), WM_USER, 0, 0));
  SetEvent(block);
  other.Stop();
  EXPECT_EQ(Recorder::Get().Count(other.hwnd(), WM_USER), 1);
  CloseHandle(block);
}

}  // namespace
