/*
 * Builds device-independent bitmaps in memory, has PrepareDib check and complete their headers,
 * and has WriteBmp turn an accepted one into a BMP file. The order matters: PrepareDib fills the
 * DibLayout that WriteBmp is then given together with the same block. One test follows a bitmap
 * into the file and compares bytes, the other feeds good and bad headers to PrepareDib alone.
 */
#include "dib_file.h"

#include "image_readback.h"
#include "scanner_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using velmora::DibLayout;
using velmora::PrepareDib;
using velmora::WriteBmp;
using velmora_test::Le32;
using velmora_test::ReadFile;

namespace {

// dataBytes counts the palette and the rows together. biClrUsed stays 0, which for 8 bits means
// the full 256 entries, or 1024 bytes.
std::vector<uint8_t> Dib(int32_t width, int32_t height, uint16_t bits, uint32_t sizeImage, uint32_t compression,
                         size_t dataBytes) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  h.biSizeImage = sizeImage;
  std::vector<uint8_t> out(sizeof h + dataBytes);
  std::memcpy(out.data(), &h, sizeof h);
  // Since 7 is odd, the values repeat only after 256 bytes, so data written a few bytes out of
  // place would fail the comparison.
  for (size_t i = sizeof h; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7);
  return out;
}

}  // namespace

TEST(DibFile, EightBitWithoutSizeImageByteForByte) {
  // Rows are padded to 4 bytes: 1001 pixels take 1004, and ten rows make the expected 10040.
  std::vector<uint8_t> dib = Dib(1001, 10, 8, 0, 0, 1024 + 10040);
  DibLayout layout;
  ASSERT_TRUE(PrepareDib(dib.data(), dib.size(), &layout));
  EXPECT_EQ(layout.header.biSizeImage, 10040u);
  EXPECT_EQ(layout.paletteEntries, 256u);
  std::string path = ck_test::MakeTempDir("bmp") + "/x.bmp";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(WriteBmp(f, dib.data(), layout));
  fclose(f);
  std::string d = ReadFile(path);
  ASSERT_EQ(d.size(), 14u + 40u + 1024u + 10040u);
  EXPECT_EQ(d.substr(0, 2), "BM");
  EXPECT_EQ(Le32(d, 2), d.size());
  EXPECT_EQ(Le32(d, 6), 0u);
  EXPECT_EQ(Le32(d, 10), 14u + 40u + 1024u);
  EXPECT_EQ(Le32(d, 14 + 20), 10040u);  // completed biSizeImage
  EXPECT_EQ(0, std::memcmp(d.data() + 14 + 40, dib.data() + 40, 1024 + 10040));
  std::string header(reinterpret_cast<const char*>(dib.data()), 40);
  // The 20 bytes before biSizeImage must reach the file unchanged.
  EXPECT_EQ(d.substr(14, 20), header.substr(0, 20));
}

TEST(DibFile, HeadersAreCheckedBeforeWriting) {
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
    size_t block;  // 0: the vector's size
    bool ok;
    uint32_t sizeImage;
  } cases[] = {
      {"one bit", Dib(10, 3, 1, 0, 0, 8 + 12), 0, true, 12},
      {"24 bits", Dib(3, 2, 24, 0, 0, 24), 0, true, 24},
      {"top-down", Dib(3, -2, 24, 0, 0, 24), 0, true, 24},
      {"compressed", Dib(4, 4, 8, 0, 1, 1024 + 24), 0, true, 24},
      {"claims more than its rows", Dib(4, 4, 8, 5000, 0, 1024 + 16), 0, true, 16},
      {"short block", Dib(4, 4, 8, 0, 0, 1024 + 15), 0, false, 0},
      {"16 bits", Dib(4, 4, 16, 0, 0, 32), 0, false, 0},
      {"no width", Dib(0, 4, 8, 0, 0, 1024), 0, false, 0},
      {"no height", Dib(4, 0, 8, 0, 0, 1024), 0, false, 0},
      {"huge", Dib(0x7FFFFFF, 0x7FFFFFF, 32, 0, 0, 0), 0, false, 0},
  };
  // For example, 10 pixels of 1 bit fill one 4-byte row, so three rows give 12. The compressed
  // case cannot be computed from its width and takes the 24 bytes left after the palette.
  for (Case& c : cases) {
    DibLayout layout;
    EXPECT_EQ(PrepareDib(c.dib.data(), c.block ? c.block : c.dib.size(), &layout), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(layout.header.biSizeImage, c.sizeImage) << c.what;
    }
  }
  std::vector<uint8_t> core = Dib(4, 4, 8, 0, 0, 1024 + 16);
  // The low byte of biSize changes from 40 to 12; the rest would pass.
  core[0] = 12;  // an OS/2 core header
  DibLayout layout;
  EXPECT_FALSE(PrepareDib(core.data(), core.size(), &layout));
}
