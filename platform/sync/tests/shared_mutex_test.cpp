// Named mutexes and segments shared between processes.
#include <ck_test/child_process.h>
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/shared_segment.h>
#include <w32/sync.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using ck_test::ChildProcess;
using synctest::ScopedHandle;

using synctest::UniqueName;

// Turns the name into the segment's host path and stats it. A stat that fails for whatever reason
// counts as "not there".
bool SegmentExists(const std::string& name) {
  struct stat st;
  return stat(w32::SharedSegment::HostPathFor(w32::Utf8ToWide(name)).c_str(), &st) == 0;
}

// Starts a second process on the same name and blocks until it prints "held", so whatever the
// caller does next comes after the child has reached its mutex. The checks are EXPECTs because a
// function that returns a value cannot use ASSERT; after a failed one the child is still returned.
std::unique_ptr<ChildProcess> StartHolder(const std::string& name, const char* mode) {
  auto child = std::make_unique<ChildProcess>(std::vector<std::string>{MUTEX_HOLDER, name, mode});
  EXPECT_TRUE(child->started());
  EXPECT_EQ(child->ReadLine(), "held");
  return child;
}

TEST(SharedMutex, AnotherProcessHoldingItExcludesUsUntilItReleases) {
  std::string name = UniqueName("excl");
  auto child = StartHolder(name, "hold");
  ScopedHandle m(CreateMutexA(nullptr, FALSE, name.c_str()));
  ASSERT_NE(m.get(), nullptr);
  // Read before another call can change the last error. The handle is valid, and the code only
  // tells that the child made the mutex first.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
  auto before = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(m, 80), WAIT_TIMEOUT);
  // The bound is 70 for an 80 ms wait, which leaves 10 ms for a coarse tick count. Unsigned
  // subtraction keeps the difference right even when the counter wraps between the two reads.
  EXPECT_GE(GetTickCount() - before, 70u);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_EQ(child->Finish(), 0);
  // WAIT_OBJECT_0 and not WAIT_ABANDONED shows that the child released the mutex before it ended.
  EXPECT_EQ(WaitForSingleObject(m, 2000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(SharedMutex, AHolderThatDiesLeavesItAbandonedToTheNextWaiter) {
  for (const char* how : {"killed", "exited"}) {
    std::string name = UniqueName("aband");
    auto child = StartHolder(name, "hold-exit");
    // Opened while the child still lives, so the segment keeps a holder when the child goes.
    // Otherwise the name could vanish and this call would make a fresh mutex with nothing to
    // abandon.
    ScopedHandle m(CreateMutexA(nullptr, FALSE, name.c_str()));
    if (std::string(how) == "killed") child->Kill();
    else EXPECT_EQ(child->Finish(), 0);
    EXPECT_EQ(WaitForSingleObject(m, 2000), WAIT_ABANDONED) << how;
    // Ownership came with it, recursively, and the next take is clean.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << how;
    // The abandoned wait and the recursive one each count as a take, so two releases succeed and
    // the third finds no ownership left.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
  }
}

TEST(SharedMutex, AThreadThatEndsHoldingItAbandonsIt) {
  std::string name = UniqueName("thread");
  ScopedHandle m(CreateMutexA(nullptr, FALSE, name.c_str()));
  // The thread returns without a release. Its per-thread state is finished before join returns,
  // and that step abandons the mutexes still listed as owned.
  std::thread holder([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
  holder.join();
  EXPECT_EQ(WaitForSingleObject(m, 2000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  // Recursive for its owner, released once per take.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  // Created owned, a new mutex is ours before anyone can see it.
  std::string owned = UniqueName("owned");
  ScopedHandle o(CreateMutexA(nullptr, TRUE, owned.c_str()));
  // A timeout leaves this thread owning nothing, so its end abandons nothing and the creator can
  // still release below.
  std::thread other([&] { EXPECT_EQ(WaitForSingleObject(o, 0), WAIT_TIMEOUT); });
  other.join();
  EXPECT_TRUE(ReleaseMutex(o));
}

TEST(SharedMutex, AWaitingProcessWakesWhenTheHolderIsKilled) {
  std::string name = UniqueName("wake");
  auto child = StartHolder(name, "hold-exit");
  ScopedHandle m(CreateMutexA(nullptr, FALSE, name.c_str()));
  std::atomic<DWORD> result{0};
  // The release has to happen on this thread, since ownership belongs to the thread that waited.
  // The result is WAIT_ABANDONED, which also grants ownership, so only WAIT_FAILED skips it.
  std::thread waiter([&] { result = WaitForSingleObject(m, INFINITE); if (result != WAIT_FAILED) ReleaseMutex(m); });
  // Gives the waiter time to block before the kill. If it is late, its wait still reports the
  // abandonment, so the expected result does not hang on this delay.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  child->Kill();
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_ABANDONED);
}

TEST(SharedMutex, TheSegmentGoesWithItsLastHolder) {
  struct Case {
    const char* how;
  } cases[] = {{"closed"}, {"exited"}, {"killed"}};
  for (const Case& c : cases) {
    std::string name = UniqueName("gone");
    std::string how = c.how;
    if (how == "closed") {
      HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
      ASSERT_NE(m, nullptr);
      // A second handle in the same process, opened by name. It keeps the segment alive after the
      // first is closed, and its scope ends with this branch, before the final check.
      ScopedHandle second(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()));
      EXPECT_TRUE(SegmentExists(name));
      CloseHandle(m);
      EXPECT_TRUE(SegmentExists(name)) << "a handle is still open";
    } else {
      auto child = StartHolder(name, "open");
      EXPECT_TRUE(SegmentExists(name));
      if (how == "killed") {
        child->Kill();
        // The killed child is followed by a sweep before the check, while a child that exits
        // normally must have its segment gone without one.
        w32::SharedSegment::Sweep();
      } else {
        EXPECT_EQ(child->Finish(), 0);
      }
      EXPECT_FALSE(SegmentExists(name)) << how;
      continue;
    }
    EXPECT_FALSE(SegmentExists(name));
  }
}

TEST(SharedMutex, OpenFindsOnlyWhatAnotherProcessMade) {
  std::string name = UniqueName("open");
  // Clears the last error so that the code read below must come from the failed open.
  SetLastError(0);
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  auto child = StartHolder(name, "open");
  ScopedHandle m(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()));
  EXPECT_NE(m.get(), nullptr);
  // In "open" mode the child has the mutex open without owning it, so a wait of zero succeeds at
  // once.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(child->Finish(), 0);
}

TEST(SharedMutex, WaitAnyAndWaitAllMixWithInProcessObjects) {
  std::string name = UniqueName("mix");
  auto child = StartHolder(name, "hold");
  ScopedHandle m(CreateMutexA(nullptr, FALSE, name.c_str()));
  ScopedHandle ev(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE both[] = {m, ev};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);
  SetEvent(ev);
  // The child still owns the mutex at index 0, so the wait reports the event at index 1.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(child->Finish(), 0);
  // The event is manual-reset and the earlier wait left it set, so the child's release of the
  // mutex was the one condition still open.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 2000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(SharedSegment, IsZeroedAndInitialisedOnceThenSharedAndKindChecked) {
  std::wstring name = w32::Utf8ToWide(UniqueName("seg"));
  int inits = 0;
  bool created = false;
  // Counts its runs and checks a byte well past the int it writes, so the zero there comes from
  // the segment and not from this function.
  auto init = [&](void* p) {
    ++inits;
    EXPECT_EQ(static_cast<unsigned char*>(p)[100], 0);
    static_cast<int*>(p)[0] = 42;
  };
  auto a = w32::SharedSegment::Open(name, w32::SharedSegment::kUser, 256, true, init, &created);
  ASSERT_TRUE(a);
  EXPECT_TRUE(created);
  // Asking for less than the segment holds is accepted: 128 fits in 256, and size() goes on
  // reporting the creator's 256.
  auto b = w32::SharedSegment::Open(name, w32::SharedSegment::kUser, 128, true, init, &created);
  ASSERT_TRUE(b);
  EXPECT_FALSE(created);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(static_cast<int*>(b->payload())[0], 42);
  EXPECT_EQ(b->size(), 256u);
  // The 16 bytes would fit, so the different kind is what makes this fail. The next open has the
  // right kind but wants 4096 of 256 bytes.
  EXPECT_FALSE(w32::SharedSegment::Open(name, w32::SharedSegment::kMapping, 16, true, init, &created));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(w32::SharedSegment::Open(name, w32::SharedSegment::kUser, 4096, true, init, &created));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  {
    w32::SharedSegmentLock lock(*a);
    w32::SharedSegmentLock again(*a);  // recursive
  }
  // Copied out first, because the path is needed after both references are gone. The locks above
  // end with their block, before the segment they refer to is dropped.
  std::string host = a->hostPath();
  a.reset();
  b.reset();
  struct stat st;
  EXPECT_NE(stat(host.c_str(), &st), 0);
}

}  // namespace
