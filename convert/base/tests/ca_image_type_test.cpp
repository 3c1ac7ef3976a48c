/*
 * Checks that an image type is told from the leading bytes of a stream. Sniff wraps the bytes in a
 * memory reader, runs the detection from a chosen position and asserts that this position is
 * restored. Fewer than 12 bytes from there on give type 0, even when the signature itself is
 * complete.
 */
#include "base/ca_image_type.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/ca_stream.h"

namespace {

int Sniff(const std::string& bytes, int startAt = 0) {
  // The false leaves the bytes with the caller, so they must outlive the reader.
  std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(
      reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false));
  r->SetPosition(startAt);
  int type = CA_DetectImageType(r.get());
  EXPECT_EQ(startAt, r->GetPosition()) << "position restored";
  return type;
}

std::string Pad(std::string head) {
  // Zero padding to 16 bytes lifts short signatures over the 12-byte minimum, so the table tests
  // the signature alone.
  head.resize(16, '\0');
  return head;
}

// Heads with embedded zeros carry an explicit length, since a plain literal would end at the first
// zero. RIFF counts just with WEBP at offset 8.
TEST(CA_DetectImageType, SignatureTable) {
  struct Case {
    std::string head;
    int type;
  } cases[] = {
      {Pad("\x30\x82"), 9},
      {Pad("BM"), 1},
      {Pad("EP"), 7},
      {Pad("GIF89a"), 2},
      {Pad("GIF87a"), 2},
      {Pad("GIF88a"), 0},
      {Pad("II*"), 7},
      {Pad("MM"), 7},
      {Pad("\xFF\xD8\xFF"), 3},
      {Pad("\x89PNG\r\n\x1A\n"), 6},
      {Pad(std::string("\x00\x00\x00\x0CjP  \r\n\x87\n", 12)), 4},
      {Pad("\r\n\x87\n"), 4},
      {Pad(std::string("\xFF\x4F\xFF\x51\x00", 5)), 4},
      {Pad("\xFF\x4F\xFF\x51\x01"), 0},
      {Pad("\x97JB2\r\n\x1A\n"), 5},
      {Pad(std::string("RIFF\x10\x00\x00\x00WEBP", 12)), 8},
      {Pad(std::string("RIFF\x10\x00\x00\x00WAVE", 12)), 0},
      {Pad("hello"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.type, Sniff(c.head)) << c.head;
}

TEST(CA_DetectImageType, ShortStreamsAreUnknown) {
  // The length 11 includes the literal's own terminator as the last byte, one short of the
  // minimum.
  EXPECT_EQ(0, Sniff(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 11)));
  EXPECT_EQ(3, Sniff(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 12)));
  EXPECT_EQ(3, Sniff(std::string("xx\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 14), 2))
      << "sniffs from the current position";
  EXPECT_EQ(0, CA_DetectImageType(nullptr));
}

}  // namespace
