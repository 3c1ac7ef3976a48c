/*
 * Checks critical sections for exclusion between threads, recursion, who may leave, and how the
 * storage is set up. Threads share a counter kept beside its section, and the results are read
 * after those threads are joined. Whether a section is free is asked from a short-lived second
 * thread, because the holding thread would get in again by recursion.
 */
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The way library classes hold a section: a plain member, set up in the
// constructor and deleted in the destructor.
class Guarded {
 public:
  Guarded() { InitializeCriticalSection(&lock_); }
  ~Guarded() { DeleteCriticalSection(&lock_); }
  void Add() {
    EnterCriticalSection(&lock_);
    EnterCriticalSection(&lock_);  // recursive: a locked method calling another
    // Load and store are separate steps on a plain long, so two threads inside at once could
    // overwrite each other's increment and leave the total short of 40000.
    long v = value_;
    value_ = v + 1;
    LeaveCriticalSection(&lock_);
    LeaveCriticalSection(&lock_);
  }
  long value() const { return value_; }
  CRITICAL_SECTION* lock() { return &lock_; }

 private:
  CRITICAL_SECTION lock_;
  long value_ = 0;
};

TEST(CriticalSection, ExcludesOtherThreadsAndIsRecursive) {
  Guarded g;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 10000; ++n) g.Add();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(g.value(), 40000);
}

TEST(CriticalSection, TryEnterFailsOnlyWhileAnotherThreadHoldsIt) {
  Guarded g;
  EnterCriticalSection(g.lock());
  EXPECT_TRUE(TryEnterCriticalSection(g.lock()));
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(g.lock()); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(g.lock());
  // Enter and TryEnter made two holds; one leave brings them down to one.
  std::thread([&] { other = TryEnterCriticalSection(g.lock()); }).join();
  EXPECT_FALSE(other);  // still held once
  LeaveCriticalSection(g.lock());
  std::thread([&] {
    other = TryEnterCriticalSection(g.lock());
    // The thread that got in must leave by itself, since a leave from another thread is ignored.
    if (other) LeaveCriticalSection(g.lock());
  }).join();
  EXPECT_TRUE(other);
}

TEST(CriticalSection, LeaveByAThreadThatDoesNotHoldItIsIgnored) {
  Guarded g;
  EnterCriticalSection(g.lock());
  std::thread([&] { LeaveCriticalSection(g.lock()); }).join();
  // Starts TRUE so that the check passes only if the call really refused.
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(g.lock()); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(g.lock());
}

CRITICAL_SECTION g_zeroed;  // never initialised: zero storage works

TEST(CriticalSection, ZeroedStorageAndSpinCountForm) {
  EnterCriticalSection(&g_zeroed);
  EXPECT_TRUE(TryEnterCriticalSection(&g_zeroed));
  LeaveCriticalSection(&g_zeroed);
  LeaveCriticalSection(&g_zeroed);
  DeleteCriticalSection(&g_zeroed);

  CRITICAL_SECTION spun;
  EXPECT_TRUE(InitializeCriticalSectionAndSpinCount(&spun, 4000));
  EXPECT_EQ(spun.SpinCount, 4000u);
  EnterCriticalSection(&spun);
  LeaveCriticalSection(&spun);
  DeleteCriticalSection(&spun);
}

}  // namespace
