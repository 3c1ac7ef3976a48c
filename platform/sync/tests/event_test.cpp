/*
 * Drives manual-reset and auto-reset events through set, reset, pulse, bad handles and duplicated
 * handles. Blocked threads come from a small helper that counts successful waits: a test starts
 * them, waits until the event shows them queued, signals, then joins them or polls the count.
 * Waits with a zero timeout probe the state from the test thread, and on an auto-reset event a
 * successful probe also consumes the signal.
 */
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using synctest::Eventually;
using synctest::ScopedHandle;
using synctest::WaitersReach;

// The threads capture this object's address, so it must stay in place and outlive them. Join has
// to run before destruction, since destroying a joinable std::thread ends the process.
struct Waiters {
  std::atomic<int> released{0};
  std::vector<std::thread> threads;

  void Start(HANDLE event, int n) {
    for (int i = 0; i < n; ++i) {
      threads.emplace_back([this, event] {
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++released;
      });
    }
  }
  void Join() {
    for (auto& t : threads) t.join();
  }
};

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSignalled) {
  ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_NE(event.get(), nullptr);
  Waiters w;
  w.Start(event, 4);
  // Without this a thread could arrive after the set and still pass, as the event stays signalled,
  // and the release of blocked waiters would go untested.
  ASSERT_TRUE(WaitersReach(event, 4));
  EXPECT_EQ(w.released, 0);
  ASSERT_TRUE(SetEvent(event));
  w.Join();
  EXPECT_EQ(w.released, 4);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  ScopedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Waiters w;
  w.Start(event, 3);
  ASSERT_TRUE(WaitersReach(event, 3));
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(SetEvent(event));
    // The count rises only after the woken thread has returned from its wait, so it is polled
    // rather than read at once.
    ASSERT_TRUE(Eventually([&] { return w.released == n; }));
    // The release consumed the signal: nothing is left for anybody else.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(w.released, n);
  }
  w.Join();
}

TEST(Event, AutoResetSignalWithoutWaiterIsKeptForTheNextWait) {
  ScopedHandle event(CreateEventA(nullptr, FALSE, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  SetEvent(event);
  SetEvent(event);  // a second set on a set event changes nothing
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, PulseReleasesOnlyThreadsAlreadyWaiting) {
  ScopedHandle manual(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle automatic(CreateEventW(nullptr, FALSE, FALSE, nullptr));

  // Nobody waits: a pulse leaves both reset.
  ASSERT_TRUE(PulseEvent(manual));
  ASSERT_TRUE(PulseEvent(automatic));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);

  Waiters onManual, onAuto;
  onManual.Start(manual, 3);
  onAuto.Start(automatic, 3);
  ASSERT_TRUE(WaitersReach(manual, 3));
  ASSERT_TRUE(WaitersReach(automatic, 3));
  PulseEvent(manual);
  PulseEvent(automatic);
  onManual.Join();
  EXPECT_EQ(onManual.released, 3);
  // One pulse frees one of the three auto-reset waiters, which leaves two queued for the pulses
  // below.
  ASSERT_TRUE(Eventually([&] { return onAuto.released == 1; }));
  EXPECT_EQ(synctest::WaitersOn(automatic), 2u);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  // Two pulses for the two queued threads; a pulse that found nobody waiting would be lost, and
  // Join would hang.
  PulseEvent(automatic);
  PulseEvent(automatic);
  onAuto.Join();
  EXPECT_EQ(onAuto.released, 3);
}

TEST(Event, CallsOnOtherHandlesFailWithInvalidHandle) {
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
  HANDLE bad[] = {nullptr, reinterpret_cast<HANDLE>(0x7ff0), mutex.get(), INVALID_HANDLE_VALUE};
  for (HANDLE h : bad) {
    // The marker value shows that the failing call itself set the error, not an earlier one.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SetEvent(h)) << h;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ResetEvent(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(PulseEvent(h));
  }
}

TEST(Event, ObjectLivesWhileAnotherHandleNamesIt) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE dup = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &dup, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  ASSERT_TRUE(CloseHandle(event));
  EXPECT_TRUE(SetEvent(dup));
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(dup));
}

}  // namespace
