/*
 * Pins down the bytes CTiffWriter puts on disk: the 174-byte header and the rows behind it. The
 * tests that inspect a file set the writer's public resolution fields before writeHeader, then
 * read the file back after the writer has closed it. That order matters, because the stream
 * buffers up to 256 KiB and the bytes may not be on disk earlier. Expected values come from the
 * little-endian helpers here or are read at offsets worked out from the directory layout.
 */
#include "tiff_writer.h"

#include "image_readback.h"
#include "scanner_session.h"

#include <gtest/gtest.h>

#include <string>

using velmora::CTiffWriter;
using velmora_test::Le16;
using velmora_test::Le32;
using velmora_test::ReadFile;

namespace {

std::string Bytes(std::initializer_list<uint32_t> values, int width) {
  std::string out;
  // Low byte first, whatever the host's own order: 174 in two bytes becomes AE 00.
  for (uint32_t v : values)
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// One directory entry: tag, type, count, value (a SHORT in its first two bytes).
std::string Entry(uint16_t tag, uint16_t type, uint32_t value) {
  // Twelve bytes in total: tag, type, a count of 1, then four bytes of value, of which a SHORT
  // leaves the upper two zero.
  std::string out = Bytes({tag, type}, 2) + Bytes({1}, 4);
  return out + (type == 3 ? Bytes({value, 0}, 2) : Bytes({value}, 4));
}

}  // namespace

TEST(TiffWriter, ColourImageOfThreeByTwoByteForByte) {
  std::string path = ck_test::MakeTempDir("tiff") + "/rgb.tif";
  {
    // Three pixels of 24 bits make 9 bytes a row, so two rows add 18 to the header's 174.
    CTiffWriter w(path, 3, 2, 24, 9);
    w.m_xResolution[0] = 200;
    w.m_yResolution[0] = 150;
    ASSERT_TRUE(w.writeHeader());
    EXPECT_EQ(w.m_nextOffset, 174);
    for (int row = 0; row < 2; ++row) {
      std::string bytes(9, static_cast<char>('a' + row));
      EXPECT_TRUE(w.writeData(bytes.data(), 9));
    }
  }
  std::string expected = std::string("II") + Bytes({42}, 2) + Bytes({8}, 4) + Bytes({12}, 2) +
                         Entry(256, 4, 3) + Entry(257, 4, 2) + Entry(258, 3, 8) + Entry(259, 3, 1) +
                         Entry(262, 3, 2) + Entry(273, 3, 174) + Entry(277, 3, 3) + Entry(278, 4, 2) +
                         Entry(279, 4, 18) + Entry(282, 5, 158) + Entry(283, 5, 166) + Entry(296, 3, 2) +
                         Bytes({0}, 4) + Bytes({200, 1, 150, 1}, 4) + std::string(9, 'a') + std::string(9, 'b');
  ASSERT_EQ(expected.size(), 192u);
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(TiffWriter, DepthsOtherThanColourAreOneSampleBlackIsZero) {
  struct Case {
    int bits, width, bytesPerRow;
  } cases[] = {{1, 10, 2}, {8, 5, 5}};
  for (const Case& c : cases) {
    std::string path = ck_test::MakeTempDir("tiff") + "/one.tif";
    {
      CTiffWriter w(path, c.width, 4, c.bits, c.bytesPerRow);
      ASSERT_TRUE(w.writeHeader());
    }
    std::string d = ReadFile(path);
    // No row is written, so the file is the header alone, though it already announces four rows of
    // data.
    ASSERT_EQ(d.size(), 174u);
    // Entries start at 10, behind the file header and the entry count, and keep their value 8
    // bytes in: entry 2 has it at 10 + 24 + 8 = 42.
    EXPECT_EQ(Le16(d, 10 + 2 * 12 + 8), c.bits);      // BitsPerSample
    EXPECT_EQ(Le16(d, 10 + 4 * 12 + 8), 1);           // PhotometricInterpretation
    EXPECT_EQ(Le16(d, 10 + 6 * 12 + 8), 1);           // SamplesPerPixel
    EXPECT_EQ(Le32(d, 10 + 8 * 12 + 8), 4u * c.bytesPerRow);  // StripByteCounts
    EXPECT_EQ(Le32(d, 158), 100u);  // resolutions never set: 100/1
    EXPECT_EQ(Le32(d, 162), 1u);
    EXPECT_EQ(Le32(d, 166), 100u);
    EXPECT_EQ(Le32(d, 170), 1u);
  }
}

TEST(TiffWriter, ResolutionOfThreeHundred) {
  std::string path = ck_test::MakeTempDir("tiff") + "/grey.tif";
  {
    CTiffWriter w(path, 4, 4, 8, 4);
    w.m_xResolution[0] = 300;
    w.m_yResolution[0] = 300;
    ASSERT_TRUE(w.writeHeader());
  }
  std::string d = ReadFile(path);
  EXPECT_EQ(d.substr(158, 16), Bytes({300, 1, 300, 1}, 4));
}

TEST(TiffWriter, SecondHeaderRewritesOffsetZero) {
  std::string path = ck_test::MakeTempDir("tiff") + "/twice.tif";
  CTiffWriter w(path, 2, 1, 8, 2);
  ASSERT_TRUE(w.writeHeader());
  ASSERT_TRUE(w.writeData("xy", 2));
  EXPECT_EQ(w.m_nextOffset, 176);
  w.m_xResolution[0] = 600;
  // The second call seeks back to 0 in the open file without emptying it, so the two data bytes
  // survive.
  ASSERT_TRUE(w.writeHeader());
  EXPECT_EQ(w.m_nextOffset, 174);
  w.close();
  std::string d = ReadFile(path);
  EXPECT_EQ(d.size(), 176u);
  EXPECT_EQ(Le32(d, 158), 600u);
  EXPECT_EQ(d.substr(174), "xy");
}

TEST(TiffWriter, FileThatCannotBeCreatedIsReported) {
  CTiffWriter w(ck_test::MakeTempDir("tiff") + "/no/such/folder/x.tif", 2, 1, 8, 2);
  EXPECT_FALSE(w.writeHeader());
  EXPECT_FALSE(w.writeData("xy", 2));
}
