/*
 * Checks the JBIG2 codec by writing bitmaps and reading them back in two ways: with our own
 * decoder and with the jbig2dec program. Pictures are turned into strings of '#' for black and '.'
 * for white, so that the expected and the decoded pixels compare as text. jbig2dec answers with a
 * PBM file, which a small parser here unpacks. The last test damages a good file to see what is
 * refused. Code 5 asks for this codec.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "codec_test_util.h"

using codec_test::ReadFile;

namespace {

using Jb2Codec = codec_test::CodecTest;

// A grey picture whose pixels are black (0) or white (255) by `dark`.
std::unique_ptr<CCA_Dib> Picture(int width, int height, const std::function<bool(int, int)>& dark) {
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  dib->Create(width, height, CA_DIB_INDEX8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) dib->GetScanline(y)[x] = dark(x, y) ? 0 : 255;
  return dib;
}

// The black pixels of a PBM (P4) file as one string of '#' and '.'.
std::string PbmPixels(const std::string& pbm, int* width, int* height) {
  std::istringstream in(pbm);
  std::string magic;
  in >> magic >> *width >> *height;
  // One whitespace byte separates the height from the pixel data; left in place, it would shift
  // the rows by a byte.
  in.get();
  std::string out;
  // Rows are padded to whole bytes: 37 pixels take (37 + 7) / 8 = 5.
  const int rowBytes = (*width + 7) / 8;
  std::string row(static_cast<size_t>(rowBytes), '\0');
  for (int y = 0; y < *height; ++y) {
    in.read(&row[0], rowBytes);
    // The leftmost pixel is the highest bit and 1 means black: x = 10 is in byte 1 at shift 7 - 2
    // = 5.
    for (int x = 0; x < *width; ++x) out += (static_cast<uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1 ? '#' : '.';
  }
  return out;
}

TEST_F(Jb2Codec, OurFilesReadBackExactly) {
  // Widths 31 and 33 sit on either side of a 32-bit word and width 1 is nearly all padding, where
  // row handling is easily got wrong.
  struct Case {
    const char* name;
    int width, height;
    std::function<bool(int, int)> dark;
    bool allWhite;
  } cases[] = {
      {"white", 40, 9, [](int, int) { return false; }, true},
      {"black", 40, 9, [](int, int) { return true; }, true},
      {"checkerboard", 37, 21, [](int x, int y) { return (x + y) % 2 == 0; }, false},
      {"width 1", 1, 17, [](int, int y) { return y % 3 == 0; }, false},
      {"width 31", 31, 12, [](int x, int y) { return x * y % 7 == 1; }, false},
      {"width 33", 33, 12, [](int x, int y) { return (x ^ y) % 5 == 0; }, false},
      {"repeated rows", 70, 40, [](int x, int y) { return (y / 10) % 2 ? x % 3 == 0 : x > 50; }, false},
      {"large", 300, 200, [](int x, int y) { return (x * x + y * y) % 97 < 30; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = Picture(c.width, c.height, c.dark);
    const std::string file = Encode(5, picture.get());
    ASSERT_FALSE(file.empty());
    std::string expected;
    // allWhite overrides the pattern: a picture of one single colour is expected back as white,
    // even the one filled with black.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) expected += !c.allWhite && c.dark(x, y) ? '#' : '.';

    Loaded l = Load(file, 0 + 5);
    ASSERT_EQ(1, l.loaded);
    // Loading leaves the size at 0; GetBitmap fills it in.
    EXPECT_EQ(0, l.decoder->GetWidth());
    EXPECT_EQ(0, l.decoder->GetHeight());
    std::unique_ptr<CCA_Dib> dib(l.decoder->GetBitmap());
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(2, dib->GetFormat());
    EXPECT_EQ(c.width, l.decoder->GetWidth());
    EXPECT_EQ(c.height, l.decoder->GetHeight());
    std::string ours;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ours += dib->GetPixel(x, y) == 0xFF000000 ? '#' : '.';
    EXPECT_EQ(expected, ours);
    auto sniffed = Decode(file);
    ASSERT_NE(nullptr, sniffed);

    // The jbig2dec program as an independent reader.
    codec_test::WriteFile(Path("page.jb2"), file);
    // Starting at -1 makes the check fail unless Run stores an exit status of 0.
    int status = -1;
    codec_test::Run("jbig2dec -t pbm -o " + Path("page.pbm") + " " + Path("page.jb2") + " 2>&1", &status);
    ASSERT_EQ(0, status);
    int w = 0, h = 0;
    EXPECT_EQ(expected, PbmPixels(ReadFile(Path("page.pbm")), &w, &h));
    EXPECT_EQ(c.width, w);
    EXPECT_EQ(c.height, h);
  }
}

TEST_F(Jb2Codec, StreamsThatFail) {
  auto picture = Picture(16, 4, [](int x, int) { return x < 5; });
  const std::string file = Encode(5, picture.get());
  // The file header takes 13 bytes: 8 of signature, 1 of flags and 4 of page count. There must be
  // more than that for substr(13) to leave any segments.
  ASSERT_GT(file.size(), 13u);
  EXPECT_NE(nullptr, Decode(file, 5));
  EXPECT_EQ(nullptr, Decode(file.substr(13), 5));  // segments without the file header
  // Signature and flags are there, but the page count that a flag value of 1 calls for is not.
  EXPECT_EQ(nullptr, Decode(std::string("\x97JB2\r\n\x1a\n\x01", 9), 5));
  EXPECT_EQ(nullptr, Decode("", 5));
}

}  // namespace
