/*
 * Checks the growth, zeroing and ownership rules of the byte array. The pointer from GetData holds
 * until the array has to reallocate.
 */
#include "base/cca_byte_array.h"

#include <gtest/gtest.h>

#include "base/ca_memory.h"

namespace {

TEST(CCA_ByteArray, GrowsBySteps) {
  CCA_ByteArray a;
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(a.Append(ten, 10));
  EXPECT_EQ(10, a.GetAllocSize()) << "the first block is exact";
  ASSERT_TRUE(a.Append(ten, 10));
  const int alloc = a.GetAllocSize();
  // 20 bytes do not fit in 10, so the block grows by a step of 256 over its old size: 10 + 256 =
  // 266.
  EXPECT_EQ(266, alloc);
  // Taken after the growth. The loop then fills up to 260 bytes, as ten more would pass 266.
  const uint8_t* block = a.GetData();
  while (a.GetSize() + 10 <= alloc) a.Append(ten, 10);
  EXPECT_EQ(block, a.GetData()) << "no reallocation within the step";
  EXPECT_EQ(alloc, a.GetAllocSize());
  EXPECT_EQ(10, a[a.GetSize() - 1]);
}

TEST(CCA_ByteArray, SetSizeZeroesAndFrees) {
  CCA_ByteArray a;
  a.SetSize(4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0, a[i]);
  a[0] = 9;
  a.SetSize(2);
  a.SetSize(4);
  EXPECT_EQ(9, a[0]);
  EXPECT_EQ(0, a[3]) << "bytes beyond the old size are zeroed";
  // Size 0 gives the block back instead of keeping it for reuse.
  a.SetSize(0);
  EXPECT_EQ(nullptr, a.GetData());
  EXPECT_EQ(0, a.GetAllocSize());
}

TEST(CCA_ByteArray, AppendOfItselfAndDetach) {
  CCA_ByteArray a;
  const uint8_t abc[3] = {'a', 'b', 'c'};
  a.Append(abc, 3);
  // The source is the array's own block, which may move as it grows, so the bytes must still be
  // reachable after that.
  a.Append(a);
  ASSERT_EQ(6, a.GetSize());
  EXPECT_EQ('c', a[5]);
  // The caller owns the block from here and frees it with CA_Free.
  uint8_t* p = a.DetachBuffer();
  EXPECT_EQ(0, a.GetSize());
  EXPECT_EQ(nullptr, a.GetData());
  EXPECT_EQ('a', p[3]);
  CA_Free(p);
}

}  // namespace
