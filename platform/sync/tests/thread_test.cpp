/*
 * Checks the life of a thread as seen through its handle: creation, suspension, exit code, ids and
 * the errors for bad handles. Several tests run a routine that blocks on an event held in a shared
 * struct, so the test decides when the thread may end and can examine it before and after. Results
 * the routine leaves in that struct are compared with what the handle reports.
 */
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

namespace {

using synctest::ScopedHandle;

// Shared between a test and its thread. The event is manual-reset, so setting it before the thread
// reaches its wait works as well as setting it after.
struct Gate {
  ScopedHandle go{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<DWORD> seenTid{0};
  std::atomic<bool> ran{false};
  DWORD code = 42;
};

// Records its id before blocking and sets `ran` after, so a test can tell "started" from "let
// through".
DWORD GatedRoutine(void* arg) {
  auto* gate = static_cast<Gate*>(arg);
  gate->seenTid = GetCurrentThreadId();
  WaitForSingleObject(gate->go, INFINITE);
  gate->ran = true;
  return gate->code;
}

TEST(Thread, ExitCodeIsStillActiveUntilTheEndThenTheRoutineResult) {
  Gate gate;
  DWORD tid = 0;
  ScopedHandle thread(CreateThread(nullptr, 0, GatedRoutine, &gate, 0, &tid));
  ASSERT_NE(thread.get(), nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(thread), tid);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  // The routine cannot pass the closed gate, so the thread is certain to be running here.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

  SetEvent(gate.go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.seenTid, tid);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  // A finished thread stays signalled for every later wait.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_EQ(GetThreadId(thread), tid);
}

TEST(Thread, ClosingTheHandleLetsTheThreadRunOn) {
  Gate gate;
  HANDLE thread = CreateThread(nullptr, 0, GatedRoutine, &gate, 0, nullptr);
  ASSERT_TRUE(CloseHandle(thread));
  SetEvent(gate.go);
  // No handle is left to wait on, so the flag is polled instead.
  EXPECT_TRUE(synctest::Eventually([&] { return gate.ran.load(); }));
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume) {
  Gate gate;
  // The gate is open from the start, so only the suspension can hold the routine back.
  SetEvent(gate.go);
  DWORD tid = 0;
  ScopedHandle thread(CreateThread(nullptr, 64 * 1024, GatedRoutine, &gate, CREATE_SUSPENDED, &tid));
  ASSERT_NE(thread.get(), nullptr);
  // The id is known although the routine has not run, because a new thread publishes it before it
  // stops for the suspension.
  EXPECT_NE(tid, 0u);
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  EXPECT_EQ(gate.seenTid, 0u);
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.seenTid, tid);
  // The count is already 0 and stays there, so the previous count returned is 0.
  EXPECT_EQ(ResumeThread(thread), 0u);
}

unsigned CrtRoutine(void* arg) { return *static_cast<unsigned*>(arg) + 1; }

TEST(Thread, BeginThreadExGivesAnIntegerHandle) {
  unsigned value = 9, tid = 0;
  uintptr_t h = _beginthreadex(nullptr, 0, CrtRoutine, &value, 0, &tid);
  ASSERT_NE(h, 0u);
  EXPECT_NE(tid, 0u);
  HANDLE thread = reinterpret_cast<HANDLE>(h);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  // The routine returns its argument plus one: 9 gives 10.
  EXPECT_EQ(code, 10u);
  CloseHandle(thread);
}

TEST(Thread, CurrentThreadAndProcess) {
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)));
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // This thread was not started by CreateThread, so its thread object is made when the pseudo
  // handle is first looked up.
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_TIMEOUT);
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, GetCurrentThreadId());
}

TEST(Thread, BadArguments) {
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  DWORD code = 0;
  SetLastError(0);
  // An event is a live handle but names no thread object, so the typed lookup rejects it.
  EXPECT_FALSE(GetExitCodeThread(event, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
}

}  // namespace
