/*
 * Checks waits on one or several objects: which index is reported, which objects are consumed, and
 * how timeouts and bad arguments come back. Auto-reset events show consumption, since a second
 * wait on a taken one times out, while manual-reset events stay set. Tests of a blocked wait first
 * poll the object's waiter count, so that the signal arrives while the other thread is registered
 * and not before. The last test goes below the handle functions and passes waitable objects
 * directly.
 */
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

namespace {

using synctest::ScopedHandle;
using synctest::WaitersReach;

HANDLE ManualEvent(bool set = false) { return CreateEventW(nullptr, TRUE, set, nullptr); }
HANDLE AutoEvent(bool set = false) { return CreateEventW(nullptr, FALSE, set, nullptr); }

TEST(Wait, AnyGivesTheIndexOfTheLowestSignalledObject) {
  ScopedHandle a(ManualEvent()), b(ManualEvent()), c(ManualEvent());
  HANDLE set[] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(c);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 2);
  // c is still set as well, so index 1 is reported because it is lower than 2.
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 1);
}

TEST(Wait, AnyTakesOnlyTheObjectItReports) {
  ScopedHandle a(AutoEvent(true)), b(AutoEvent(true));
  HANDLE set[] = {a, b};
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_OBJECT_0);
  // The first wait took a and left b alone, so this one reports index 1 and takes b. Nothing is
  // left for the third.
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_TIMEOUT);
}

TEST(Wait, AnyWakesWhenAnotherThreadSignals) {
  ScopedHandle a(AutoEvent()), b(AutoEvent());
  HANDLE set[] = {a, b};
  DWORD result = 0;
  std::thread waiter([&] { result = WaitForMultipleObjects(2, set, FALSE, INFINITE); });
  // Without this the event could be set before the wait begins, and the test would pass without a
  // wake-up.
  ASSERT_TRUE(WaitersReach(b, 1));
  SetEvent(b);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
  EXPECT_EQ(synctest::WaitersOn(a), 0u);  // the finished wait left every object
}

TEST(Wait, AllTakesEveryObjectInOneStep) {
  ScopedHandle a(AutoEvent(true)), b(AutoEvent());
  HANDLE set[] = {a, b};
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 0), WAIT_TIMEOUT);
  // The failed wait-all took nothing: a is still set.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  // Set again because the single wait above consumed it.
  SetEvent(a);

  DWORD result = 0;
  std::thread waiter([&] { result = WaitForMultipleObjects(2, set, TRUE, INFINITE); });
  ASSERT_TRUE(WaitersReach(b, 1));
  // The blocked wait-all is registered on a too, although a is already set.
  EXPECT_EQ(synctest::WaitersOn(a), 1u);
  SetEvent(b);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  // Both events are auto-reset, so these timeouts show that the wait-all consumed the two of them.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
}

TEST(Wait, AllWithAMutexHeldElsewhereWaitsWithoutTakingTheEvent) {
  ScopedHandle event(AutoEvent(true)), mutex(CreateMutexW(nullptr, FALSE, nullptr));
  HANDLE set[] = {event, mutex};
  ScopedHandle ownerGo(ManualEvent()), ownerHas(ManualEvent());
  std::thread owner([&] {
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(ownerHas);
    WaitForSingleObject(ownerGo, INFINITE);
    ReleaseMutex(mutex);
  });
  // Makes sure the other thread owns the mutex before the wait-all is tried.
  WaitForSingleObject(ownerHas, INFINITE);
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(ownerGo);
  // Nothing sets the event a second time, so this wait can end only if the timed-out one left the
  // event set.
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, INFINITE), WAIT_OBJECT_0);
  owner.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Wait, TimesOutAfterTheGivenTime) {
  ScopedHandle event(ManualEvent());
  for (DWORD ms : {1u, 30u}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, ms), WAIT_TIMEOUT);
    auto waited = std::chrono::steady_clock::now() - start;
    // Only a lower bound is checked, since a loaded machine may wake the thread late.
    EXPECT_GE(waited, std::chrono::milliseconds(ms));
  }
  // Listing an object twice is allowed for wait-any. The count below shows that a timed-out wait
  // removes both of its registrations.
  HANDLE set[] = {event, event};
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 5), WAIT_TIMEOUT);
  EXPECT_EQ(synctest::WaitersOn(event), 0u);
}

TEST(Wait, BadArgumentsFail) {
  ScopedHandle event(ManualEvent(true));
  // One bad argument per case. The "no objects" case still carries a handle, so its array pointer
  // is not null and the count of 0 alone is at fault.
  struct Case {
    const char* what;
    DWORD count;
    std::vector<HANDLE> handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {"no objects", 0, {event.get()}, FALSE, ERROR_INVALID_PARAMETER},
      {"too many", MAXIMUM_WAIT_OBJECTS + 1,
       std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, event.get()), FALSE, ERROR_INVALID_PARAMETER},
      {"same object twice in wait-all", 2, {event.get(), event.get()}, TRUE,
       ERROR_INVALID_PARAMETER},
      {"null handle", 2, {event.get(), nullptr}, FALSE, ERROR_INVALID_HANDLE},
      {"unknown handle", 1, {reinterpret_cast<HANDLE>(0x10000)}, FALSE, ERROR_INVALID_HANDLE},
  };
  for (auto& c : cases) {
    // A value that no case expects, so the code checked below must have been set by this call.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles.data(), c.all, 0), WAIT_FAILED) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  HANDLE twice[] = {event, event};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  // Reuses the list that is one too long but passes a count of exactly MAXIMUM_WAIT_OBJECTS, which
  // shows that the limit itself is allowed.
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, cases[1].handles.data(), FALSE, 0),
            WAIT_OBJECT_0);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
}

TEST(Wait, AHandleOfAnObjectThatCannotBeWaitedOnFails) {
  struct Plain : w32::Object {};
  // A valid handle whose object derives from Object but not from Waitable, so it is the kind of
  // object that is refused, not the handle value.
  ScopedHandle plain(w32::InsertHandle(std::make_shared<Plain>()));
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(plain, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// An extra wake source shaped like a thread's message queue: signalled while
// unseen input waits; a satisfied wait marks the input as seen.
class Inbox : public w32::sync::Waitable {
 public:
  bool IsSignaledFor(DWORD) const override { return unseen_ > 0; }
  // Clears the whole count, so one satisfied wait covers however many posts came before it.
  bool Acquire(w32::sync::ThreadSyncState&) override {
    unseen_ = 0;
    return false;
  }
  // The count changes and the waiters are woken under the one sync lock, so a wait that checks
  // under that lock cannot miss a post.
  void Post() {
    std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
    ++unseen_;
    WakeWaiters();
  }

 private:
  int unseen_ = 0;
};

TEST(Wait, AnExtraWakeSourceEndsTheWaitWithTheIndexAfterTheObjects) {
  ScopedHandle a(AutoEvent()), b(AutoEvent());
  auto inbox = std::make_shared<Inbox>();
  // The inbox has no handle, so the set holds objects. It stands at index 2, after the two events.
  std::vector<std::shared_ptr<w32::sync::Waitable>> set = {w32::sync::LookupWaitable(a),
                                                            w32::sync::LookupWaitable(b), inbox};
  DWORD result = 0;
  std::thread waiter([&] { result = w32::sync::WaitForObjects(set, false, INFINITE); });
  ASSERT_TRUE(WaitersReach(a, 1));
  inbox->Post();
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0 + 2);
  EXPECT_EQ(w32::sync::WaitForObjects(set, false, 0), WAIT_TIMEOUT);  // input seen

  // With wait-all the input is one more condition.
  SetEvent(a);
  SetEvent(b);
  // Both events are set but the inbox is empty, so this times out. It takes neither event, or the
  // same wait after the post would fail.
  EXPECT_EQ(w32::sync::WaitForObjects(set, true, 0), WAIT_TIMEOUT);
  inbox->Post();
  EXPECT_EQ(w32::sync::WaitForObjects(set, true, 0), WAIT_OBJECT_0);
}

}  // namespace
