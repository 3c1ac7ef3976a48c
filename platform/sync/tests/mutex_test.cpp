/*
 * Checks who owns a mutex and what becomes of it when the owner releases it, ends without
 * releasing it or closes its handle. Ownership belongs to a thread and the owner's own waits
 * succeed, so whether the mutex is free is probed from a second thread. Where a test needs a
 * thread to be blocked already, it waits on WaitersReach before it changes the state.
 */
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using synctest::ScopedHandle;
using synctest::WaitersReach;

// Reports what a wait on another thread returns. An abandoned result also grants ownership, so
// both successful results are released; otherwise the helper's end would itself abandon the mutex
// and spoil the next check. The join makes result readable here.
DWORD WaitFromOtherThread(HANDLE h, DWORD ms) {
  DWORD result = 0;
  std::thread t([&] {
    result = WaitForSingleObject(h, ms);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(h);
  });
  t.join();
  return result;
}

// Creation with TRUE counts as one take and the two waits make three. After two releases one take
// is left, so the other thread still times out; the third release frees the mutex and a fourth
// fails.
TEST(Mutex, OwnerTakesItAgainAndReleasesOncePerTake) {
  ScopedHandle mutex(CreateMutexW(nullptr, TRUE, nullptr));
  ASSERT_NE(mutex.get(), nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitFromOtherThread(mutex, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitFromOtherThread(mutex, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitFromOtherThread(mutex, 0), WAIT_OBJECT_0);
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST(Mutex, ReleaseByAThreadThatDoesNotOwnItChangesNothing) {
  ScopedHandle mutex(CreateMutexA(nullptr, TRUE, nullptr));
  DWORD error = 0;
  BOOL released = TRUE;
  // The last error is kept per thread, so it has to be read inside the thread whose release
  // failed.
  std::thread t([&] {
    released = ReleaseMutex(mutex);
    error = GetLastError();
  });
  t.join();
  EXPECT_FALSE(released);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_EQ(WaitFromOtherThread(mutex, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Mutex, ReleaseHandsItToTheWaitingThread) {
  ScopedHandle mutex(CreateMutexW(nullptr, TRUE, nullptr));
  DWORD result = 0;
  std::thread t([&] {
    result = WaitForSingleObject(mutex, INFINITE);
    ReleaseMutex(mutex);
  });
  // Without this the release could come before the thread waits, and the test would only show an
  // ordinary take of a free mutex.
  ASSERT_TRUE(WaitersReach(mutex, 1));
  ASSERT_TRUE(ReleaseMutex(mutex));
  t.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
}

// Returns while still owning the mutex, which is what abandons it.
DWORD TakeAndReturn(void* mutex) {
  WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE);
  return 7;
}

TEST(Mutex, OwnerEndingWithoutReleaseAbandonsIt) {
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
  ScopedHandle thread(CreateThread(nullptr, 0, TakeAndReturn, mutex.get(), 0, nullptr));
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // The first wait after the owner's end reports the abandonment and owns the
  // mutex; later waits are ordinary.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
  // The abandoned wait and this one make two takes by this thread, hence two good releases and a
  // failing third.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
}

// The owner takes the mutex twice, so its end must give up both takes at once. The event called
// other is never set, so only the mutex, at index 1, can end the waiter's wait.
TEST(Mutex, AbandonmentReachesAThreadAlreadyWaitingAndEveryKindOfThread) {
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
  ScopedHandle other(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle has(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // A thread the layer did not start, ending through its own return.
  std::thread owner([&] {
    WaitForSingleObject(mutex, INFINITE);
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(has);
    WaitForSingleObject(go, INFINITE);
  });
  // Makes sure the owner holds the mutex before the waiter starts, or the waiter could simply take
  // it free.
  WaitForSingleObject(has, INFINITE);
  DWORD result = 0;
  std::thread waiter([&] {
    HANDLE set[] = {other, mutex};
    result = WaitForMultipleObjects(2, set, FALSE, INFINITE);
    ReleaseMutex(mutex);
  });
  ASSERT_TRUE(WaitersReach(mutex, 1));
  SetEvent(go);
  owner.join();
  waiter.join();
  EXPECT_EQ(result, WAIT_ABANDONED_0 + 1);
  // The waiter already received the abandonment and released, so this wait is an ordinary one.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
}

// ExitThread does not return, so no return statement follows it.
DWORD TakeAndExit(void* mutex) {
  WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE);
  ExitThread(3);
}

TEST(Mutex, ExitThreadAbandonsTooAndKeepsTheExitCode) {
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
  ScopedHandle thread(CreateThread(nullptr, 0, TakeAndExit, mutex.get(), 0, nullptr));
  HANDLE set[] = {thread, mutex};
  // Waiting for all needs the thread ended and the mutex free together, so this thread cannot take
  // the mutex before the other has had it. The result carries the mutex's index, 1.
  ASSERT_EQ(WaitForMultipleObjects(2, set, TRUE, INFINITE), WAIT_ABANDONED_0 + 1);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(ReleaseMutex(mutex));
}

// Uses a bare handle because the test closes it itself. Afterwards the failure is about the
// handle, not about ownership.
TEST(Mutex, ClosingTheLastHandleWhileOwnedIsHarmless) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_TRUE(CloseHandle(mutex));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
