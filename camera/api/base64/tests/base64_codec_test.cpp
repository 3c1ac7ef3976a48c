// Base64 text of files: lengths and padding, decoding through whitespace,
// and the copy-out size rule.
#include "api/base64/base64_codec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using mvcam::CopyBase64Text;
using mvcam::DecodeBase64;
using mvcam::EncodeBase64;

// Passes the length along, so zero bytes inside the string are encoded too.
std::string Encode(const std::string& bytes) {
  return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
std::string Decode(const char* text) {
  std::vector<uint8_t> bytes = DecodeBase64(text);
  return std::string(bytes.begin(), bytes.end());
}

// The last row reaches both '+' and '/' and ends in a zero byte, which the explicit length 3 keeps
// in the string.
TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
  struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},          // 3 bytes: 4 characters
      {"foob", "Zm9vYg=="},     // 4 bytes: 8 characters ending in "=="
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFB\xFF\x00", 3), "+/8A"},
  };
  // Each row is checked in both directions.
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.bytes), c.text);
    EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
  }
  std::string big(1000, 'x');
  std::string text = Encode(big);
  // 1000 bytes are 333 full groups and one byte over: 334 groups of 4 characters, 1336.
  EXPECT_EQ(text.size(), 1336u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(Base64, DecodingSkipsWhatIsNotInTheAlphabet) {
  EXPECT_EQ(Decode("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(Decode(" Z m 9 v Y g = = "), "foob");
  EXPECT_EQ(Decode("Zm9vYg"), "foob");  // padding may be left out
  EXPECT_EQ(Decode("Z"), "");           // a lone character is no byte
  EXPECT_EQ(Decode("!!!"), "");
  EXPECT_TRUE(DecodeBase64(nullptr).empty());
  std::string all;
  // Covers the 256 byte values in one text; 256 is 85 * 3 + 1, so the round trip also ends in a
  // padded group.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Decode(Encode(all).c_str()), all);
}

TEST(Base64, CopyNeedsRoomForTheTerminator) {
  std::string text = "Zm9v";
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // Four characters need five places with the terminator, so 4 is just too small and 5 just
  // enough.
  EXPECT_EQ(CopyBase64Text(&text, buffer, 4), -5);
  // A refused copy leaves the buffer as it was.
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(CopyBase64Text(&text, buffer, 5), 0);
  EXPECT_STREQ(buffer, "Zm9v");
  EXPECT_EQ(CopyBase64Text(nullptr, buffer, 8), -4);
  EXPECT_EQ(CopyBase64Text(&text, nullptr, 8), -4);
  // A negative size must be refused and not wrap to a large unsigned one.
  EXPECT_EQ(CopyBase64Text(&text, buffer, -1), -5);
  std::string empty;
  // An empty text still takes one place, for its terminator.
  EXPECT_EQ(CopyBase64Text(&empty, buffer, 1), 0);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
