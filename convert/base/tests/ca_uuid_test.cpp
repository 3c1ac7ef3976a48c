/*
 * Checks generated version 1 UUIDs for text layout, fixed bits and uniqueness, and the field order
 * of the text with known values.
 */
#include "base/ca_uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CA_UUID, TextLayout) {
  for (int i = 0; i < 50; ++i) {
    std::string s = CA_CreateUUIDString().GetCStr();
    ASSERT_EQ(36u, s.size()) << s;
    for (size_t pos : {8u, 13u, 18u, 23u}) EXPECT_EQ('-', s[pos]) << s;
    EXPECT_EQ('1', s[14]) << "version 1: " << s;
    // The variant sets the top two bits to 10, which leaves 8, 9, a or b as the digit.
    EXPECT_NE(std::string::npos, std::string("89ab").find(s[19])) << "RFC 4122 variant: " << s;
    for (char c : s) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << s;
  }
}

TEST(CA_UUID, CallsWithinOneMillisecondDiffer) {
  std::set<uint32_t> lows;
  std::set<std::string> texts;
  for (int i = 0; i < 1000; ++i) {
    CA_UUID u;
    CA_GenerateUUID(&u);
    lows.insert(u.timeLow);
    EXPECT_EQ(0x1000, u.timeHiAndVersion & 0xF000);
    EXPECT_EQ(0x8000, u.clockSeq & 0xC000);
    EXPECT_EQ(0x0100, u.nodeHigh & 0x0100) << "multicast bit of a random node";
    texts.insert(CA_UUIDToString(u).GetCStr());
  }
  // The low time field alone must differ, so calls within one clock tick still have to advance the
  // time.
  EXPECT_EQ(1000u, lows.size());
  EXPECT_EQ(1000u, texts.size());
}

TEST(CA_UUID, FormatOfKnownFields) {
  // The last field, 0x8123, is printed fourth; the node follows with its high part fedc before
  // 89abcdef.
  CA_UUID u{0x0123abcd, 0x4567, 0x189a, 0x89abcdef, 0xfedc, 0x8123};
  EXPECT_STREQ("0123abcd-4567-189a-8123-fedc89abcdef", CA_UUIDToString(u).GetCStr());
}

}  // namespace
