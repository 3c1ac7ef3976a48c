/*
 * Checks the kernel handle table through its public calls: the form of handle values, the refusal
 * of closed or malformed handles, and the rule that an object hears of its closing once, when its
 * last handle goes.
 */
#include <w32/error.h>
#include <w32/handle.h>

#include <gtest/gtest.h>

namespace {

// Counts its callbacks in the test's own variable, which must outlive the handles.
struct Probe : w32::Object {
  int* closed;
  explicit Probe(int* c) : closed(c) {}
  void OnLastHandleClosed() override { ++*closed; }
};

TEST(HandleTable, IssuesSmallMultiplesOfFourAndReusesFreedSlots) {
  int closed = 0;
  HANDLE a = w32::InsertHandle(std::make_shared<Probe>(&closed));
  HANDLE b = w32::InsertHandle(std::make_shared<Probe>(&closed));
  auto va = reinterpret_cast<uintptr_t>(a), vb = reinterpret_cast<uintptr_t>(b);
  EXPECT_EQ(va % 4, 0u);
  EXPECT_GT(va, 0u);
  EXPECT_LT(vb, 1u << 20);
  EXPECT_NE(va, vb);
  EXPECT_TRUE(CloseHandle(a));
  HANDLE c = w32::InsertHandle(std::make_shared<Probe>(&closed));
  // A freed value is issued again, so a handle kept after closing may name a new object.
  EXPECT_EQ(c, a);
  CloseHandle(b);
  CloseHandle(c);
  EXPECT_EQ(closed, 3);
}

TEST(HandleTable, CloseTwiceFailsWithInvalidHandle) {
  int closed = 0;
  HANDLE h = w32::InsertHandle(std::make_shared<Probe>(&closed));
  ASSERT_TRUE(CloseHandle(h));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(nullptr));
  // Issued values are multiples of four, so 3 cannot be a handle.
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(3)));
}

TEST(HandleTable, DuplicateKeepsObjectUntilLastHandleCloses) {
  int closed = 0;
  HANDLE h = w32::InsertHandle(std::make_shared<Probe>(&closed));
  HANDLE dup = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_NE(dup, h);
  EXPECT_EQ(w32::LookupHandle(dup), w32::LookupHandle(h));
  CloseHandle(h);
  // Two handles named the object and one remains, so the callback must not have run yet.
  EXPECT_EQ(closed, 0);
  EXPECT_NE(w32::LookupHandleAs<Probe>(dup), nullptr);
  CloseHandle(dup);
  EXPECT_EQ(closed, 1);
}

}  // namespace
