/*
 * Checks the interlocked functions twice: single calls against a table of expected results, then
 * many threads on one counter. The first part fixes which calls return the new value and which the
 * old one, on plain numbers and on pointers. The second shows that no update is lost when the
 * calls overlap.
 */
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Interlocked, ResultsFollowWindows) {
  // The op member is a plain function pointer, so the lambdas may capture nothing. The result
  // member is what the call returns, and after is what it leaves in the variable.
  struct Case {
    const char* what;
    LONG start;
    LONG (*op)(LONG volatile*);
    LONG result, after;
  } cases[] = {
      {"increment gives the new value", 5, [](LONG volatile* p) { return InterlockedIncrement(p); }, 6, 6},
      {"increment wraps", 0x7fffffff, [](LONG volatile* p) { return InterlockedIncrement(p); },
       static_cast<LONG>(0x80000000u), static_cast<LONG>(0x80000000u)},
      {"decrement gives the new value", 1, [](LONG volatile* p) { return InterlockedDecrement(p); }, 0, 0},
      {"exchange gives the old value", 3, [](LONG volatile* p) { return InterlockedExchange(p, 9); }, 3, 9},
      {"exchange-add gives the old value", 3,
       [](LONG volatile* p) { return InterlockedExchangeAdd(p, -5); }, 3, -2},
      {"compare-exchange that matches", 4,
       [](LONG volatile* p) { return InterlockedCompareExchange(p, 8, 4); }, 4, 8},
      {"compare-exchange that does not match", 4,
       [](LONG volatile* p) { return InterlockedCompareExchange(p, 8, 5); }, 4, 4},
  };
  for (auto& c : cases) {
    LONG volatile v = c.start;
    EXPECT_EQ(c.op(&v), c.result) << c.what;
    EXPECT_EQ(v, c.after) << c.what;
  }
  // The first call compares with &b while p holds &a, so it stores nothing; the second matches and
  // stores &b, which the exchange then returns.
  int a = 0, b = 0;
  PVOID volatile p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &b), &a);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);
  EXPECT_EQ(p, nullptr);
}

// Each round adds 1 + 2 - 1 = 2, so eight threads of 20000 rounds must end at 320000; one lost
// update would change the total.
TEST(Interlocked, CountsFromManyThreadsAddUp) {
  LONG volatile counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 20000; ++n) {
        InterlockedIncrement(&counter);
        InterlockedExchangeAdd(&counter, 2);
        InterlockedDecrement(&counter);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8 * 20000 * 2);
}

}  // namespace
