// Many threads hammering events, semaphores and mutexes. Written to be run
// under ThreadSanitizer as well (-DCK_SANITIZE=thread): every check is on
// counts, none on timing.
#include "sync_test_util.h"

#include <w32/sync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using synctest::ScopedHandle;

TEST(EventStress, PingPongPassesEveryTurn) {
  ScopedHandle ping(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ScopedHandle pong(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  constexpr int kTurns = 5000;
  int shared = 0;  // handed back and forth; the events order every access
  std::thread other([&] {
    for (int i = 0; i < kTurns; ++i) {
      ASSERT_EQ(WaitForSingleObject(ping, INFINITE), WAIT_OBJECT_0);
      ++shared;
      SetEvent(pong);
    }
  });
  for (int i = 0; i < kTurns; ++i) {
    ++shared;
    SetEvent(ping);
    ASSERT_EQ(WaitForSingleObject(pong, INFINITE), WAIT_OBJECT_0);
  }
  other.join();
  EXPECT_EQ(shared, 2 * kTurns);
}

TEST(EventStress, ProducersAndConsumersLoseNoItem) {
  // A bounded queue guarded by a mutex, counted by two semaphores, with a
  // manual-reset event that tells the consumers to stop.
  constexpr int kProducers = 4, kConsumers = 4, kItems = 3000, kSlots = 8;
  ScopedHandle lock(CreateMutexW(nullptr, FALSE, nullptr));
  ScopedHandle filled(CreateSemaphoreW(nullptr, 0, kSlots, nullptr));
  ScopedHandle empty(CreateSemaphoreW(nullptr, kSlots, kSlots, nullptr));
  ScopedHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::vector<int> queue;
  std::atomic<long long> consumedSum{0};
  std::atomic<int> consumedCount{0};

  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (int i = 1; i <= kItems; ++i) {
        ASSERT_EQ(WaitForSingleObject(empty, INFINITE), WAIT_OBJECT_0);
        ASSERT_EQ(WaitForSingleObject(lock, INFINITE), WAIT_OBJECT_0);
        queue.push_back(p * kItems + i);
        ReleaseMutex(lock);
        ReleaseSemaphore(filled, 1, nullptr);
      }
    });
  for (int c = 0; c < kConsumers; ++c)
    threads.emplace_back([&] {
      HANDLE set[] = {stop, filled};
      for (;;) {
        DWORD r = WaitForMultipleObjects(2, set, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0) return;
        ASSERT_EQ(r, WAIT_OBJECT_0 + 1);
        HANDLE both[] = {lock};
        ASSERT_EQ(WaitForMultipleObjects(1, both, TRUE, INFINITE), WAIT_OBJECT_0);
        int item = queue.back();
        queue.pop_back();
        ReleaseMutex(lock);
        ReleaseSemaphore(empty, 1, nullptr);
        consumedSum += item;
        ++consumedCount;
      }
    });
  for (int p = 0; p < kProducers; ++p) threads[p].join();
  ASSERT_TRUE(synctest::Eventually([&] { return consumedCount == kProducers * kItems; }));
  SetEvent(stop);
  for (size_t i = kProducers; i < threads.size(); ++i) threads[i].join();
  const long long n = static_cast<long long>(kProducers) * kItems;
  EXPECT_EQ(consumedSum, n * (n + 1) / 2);
  EXPECT_TRUE(queue.empty());
}

TEST(EventStress, SettersAndWaitersOnOneAutoEventNeverDeadlock) {
  // Each waiter needs kRounds signals; setters keep signalling until every
  // waiter is done, so only a lost wake-up could hang this test.
  constexpr int kWaiters = 4, kRounds = 2000;
  ScopedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWaiters; ++w)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) ASSERT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
      ++done;
    });
  for (int s = 0; s < 2; ++s)
    threads.emplace_back([&] {
      while (done < kWaiters) {
        SetEvent(event);
        if (synctest::WaitersOn(event) == 0) std::this_thread::yield();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(done, kWaiters);
}

}  // namespace
