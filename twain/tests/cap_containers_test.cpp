/*
 * Checks how capability containers are read, using blocks laid out byte by byte in the test. A
 * table drives ReadCurrentValue through the container and item types, and a second test probes the
 * bounds of EnumerationElement. Several blocks are short or claim more than they hold, as a source
 * might send them.
 */
#include "cap_containers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using velmora::EnumerationElement;
using velmora::ReadCurrentValue;
using velmora::ReadResult;

namespace {

// Packs the item type, count and current index, leaves the default index at bytes 10 to 13 zero,
// and puts items from byte 14. `count` is independent of `items`, so a block can overstate its
// length.
std::vector<uint8_t> Enumeration(uint16_t type, std::vector<uint8_t> items, uint32_t count, uint32_t current) {
  std::vector<uint8_t> out(14 + items.size());
  std::memcpy(&out[0], &type, 2);
  std::memcpy(&out[2], &count, 4);
  std::memcpy(&out[6], &current, 4);
  for (size_t i = 0; i < items.size(); ++i) out[14 + i] = items[i];
  return out;
}

}  // namespace

TEST(CapContainers, CurrentValueByContainer) {
  struct Case {
    const char* what;
    uint16_t conType;
    std::vector<uint8_t> data;
    ReadResult result;
    uint32_t value;
  } cases[] = {
      {"one value", TWON_ONEVALUE, {4, 0, 2, 0, 0, 0}, ReadResult::kValue, 2},
      {"one value of fix32", TWON_ONEVALUE, {7, 0, 2, 0, 0, 0}, ReadResult::kNoValue, 0},
      {"short one value", TWON_ONEVALUE, {4, 0, 2}, ReadResult::kNoValue, 0},
      {"range", TWON_RANGE, {5, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0},
       ReadResult::kValue, 7},
      {"int8 sign-extended", TWON_ENUMERATION, Enumeration(TWTY_INT8, {5, 0xFE}, 2, 1), ReadResult::kValue,
       0xFFFFFFFE},
      {"int16 sign-extended", TWON_ENUMERATION, Enumeration(TWTY_INT16, {1, 0, 0xFF, 0xFF}, 2, 1),
       ReadResult::kValue, 0xFFFFFFFF},
      {"uint16", TWON_ENUMERATION, Enumeration(TWTY_UINT16, {0, 0, 2, 0, 10, 0}, 3, 2), ReadResult::kValue, 10},
      {"bool", TWON_ENUMERATION, Enumeration(TWTY_BOOL, {1, 0}, 1, 0), ReadResult::kValue, 1},
      {"index past NumItems", TWON_ENUMERATION, Enumeration(TWTY_UINT16, {0, 0, 2, 0}, 2, 2),
       ReadResult::kIndexOutsideList, 0},
      {"index past the block", TWON_ENUMERATION, Enumeration(TWTY_UINT16, {0, 0}, 9, 5),
       ReadResult::kIndexOutsideList, 0},
      {"fix32 items", TWON_ENUMERATION, Enumeration(TWTY_FIX32, {0, 0, 100, 0}, 1, 0), ReadResult::kNoValue, 0},
      {"array", TWON_ARRAY, {4, 0, 1, 0, 0, 0, 3, 0}, ReadResult::kNoValue, 0},
  };
  for (Case& c : cases) {
    uint32_t value = 0;
    EXPECT_EQ(ReadCurrentValue(c.conType, c.data.data(), c.data.size(), &value), c.result) << c.what;
    // The value is compared only where one is expected; the other rows' 0 is a filler.
    if (c.result == ReadResult::kValue) {
      EXPECT_EQ(value, c.value) << c.what;
    }
  }
}

TEST(CapContainers, ElementsOutsideTheListAreNotReached) {
  auto e = Enumeration(TWTY_FIX32, {0, 0, 100, 0, 0, 0, 200, 0}, 2, 0);
  // Fix32 items take four bytes, so element 1 starts at 14 + 4 = 18. Index 2 equals the count and
  // is refused.
  EXPECT_EQ(EnumerationElement(e.data(), e.size(), 1), e.data() + 18);
  EXPECT_EQ(EnumerationElement(e.data(), e.size(), 2), nullptr);
  // Index 3 is below the claimed count of 7, but would start at byte 26 of an 18-byte block.
  auto lying = Enumeration(TWTY_FIX32, {0, 0, 100, 0}, 7, 0);
  EXPECT_EQ(EnumerationElement(lying.data(), lying.size(), 3), nullptr);
  EXPECT_EQ(velmora::itemTypeSize(TWTY_STR255), 256u);
  EXPECT_EQ(velmora::itemTypeSize(0x99), 0u);
}
