// Saving and loading pictures: every format and depth, MIME types, paths,
// failures and the one-bit colour order.
#include <gtest/gtest.h>
#include <w32/error.h>
#include <w32/imaging.h>
#include <w32/path.h>

#include <ck_test/path_exists.h>
#include <ck_test/test_env.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using w32::Image;
using w32::ImageFormat;

// Saves pictures in each supported format, loads them back and compares the result, and checks the
// HRESULTs of saves and loads that must fail. Pattern makes a source picture for a given depth and
// row order, and ExpectSameColours compares two pictures by colour, so their depths and storage
// may differ. Some tests also read the written file raw with ReadFile, to check signatures and
// header fields without relying on the loader. The files go to a temporary folder of the test,
// apart from one test that saves to a Windows path.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A picture whose every pixel differs from its neighbours, in the depth's
// own colours: a non-grey palette for 4 and 8 bits unless `grey`.
Image Pattern(int bpp, int width, int height, bool topDown, bool grey = false) {
  Image image;
  DWORD flags = bpp == 32 ? Image::createAlphaChannel : 0;
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns a picture.
  EXPECT_TRUE(image.Create(width, topDown ? -height : height, bpp, flags));
  if (bpp == 4 || (bpp == 8 && !grey)) {
    std::vector<RGBQUAD> table(static_cast<size_t>(1) << bpp);
    // The green value 255 - i differs for each index, so two entries never share a colour and a
    // wrong index always shows.
    for (size_t i = 0; i < table.size(); ++i)
      table[i] = RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3 + 1), 0};
    image.SetColorTable(0, static_cast<UINT>(table.size()), table.data());
  }
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(image.GetPixelAddress(0, y));
    for (int x = 0; x < width; ++x) {
      // Mixes both coordinates so that swapped or shifted rows change the result: (3, 5) gives 93
      // + 85 + 15 = 193.
      int v = (x * 31 + y * 17 + x * y) & 0xFF;
      switch (bpp) {
        case 1:
          // Bits are only set, here and for 4 bits, so the pattern counts on a new picture being
          // all zero. The leftmost pixel is the highest bit.
          if ((x + y) % 3 == 0) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          break;
        case 4:
          // Two pixels share a byte, and the even column takes the high nibble.
          row[x >> 1] |= static_cast<uint8_t>((x & 1) ? (v & 15) : (v & 15) << 4);
          break;
        case 8:
          row[x] = static_cast<uint8_t>(v);
          break;
        default: {
          uint8_t* p = row + x * (bpp / 8);
          p[0] = static_cast<uint8_t>(v);
          p[1] = static_cast<uint8_t>(255 - v);
          p[2] = static_cast<uint8_t>(v * 3);
          // Alpha depends on the column alone, so a test can predict it: column 3 gives 120.
          if (bpp == 32) p[3] = static_cast<uint8_t>(x * 40);
        }
      }
    }
  }
  return image;
}

void ExpectSameColours(const Image& a, const Image& b, int tolerance = 0) {
  // A failed ASSERT leaves this helper early, which keeps the loops from reading outside the
  // smaller picture.
  ASSERT_EQ(a.GetWidth(), b.GetWidth());
  ASSERT_EQ(a.GetHeight(), b.GetHeight());
  // Keeps the largest channel difference, so a bad picture gives one failure message instead of
  // one per pixel.
  int worst = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      COLORREF p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      worst = std::max({worst, std::abs(GetRValue(p) - GetRValue(q)), std::abs(GetGValue(p) - GetGValue(q)),
                        std::abs(GetBValue(p) - GetBValue(q))});
    }
  EXPECT_LE(worst, tolerance);
}

class ImageFilesTest : public ::testing::Test {
 protected:
  std::string dir_ = ck_test::MakeTempDir("img");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
};

// One case of the table below. The depth after loading is stated separately because GIF brings
// smaller depths back as 8 bits.
struct RoundTrip {
  ImageFormat format;
  int bpp;
  bool grey;
  int loadedBpp;
};

class LosslessRoundTrip : public ImageFilesTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(LosslessRoundTrip, KeepsDepthPaletteAndEveryPixel) {
  const RoundTrip& c = GetParam();
  for (bool topDown : {false, true}) {
    // With a width of 37, rows at 1, 4, 8 and 24 bits end in padding, for example 111 bytes padded
    // to 112, so a mistake in the row length shows.
    Image source = Pattern(c.bpp, 37, 11, topDown, c.grey);
    // The two resolutions differ so that a swap of the axes is caught.
    source.SetResolution(300, 150);
    std::string path = Path("rt" + std::to_string(c.bpp) + (topDown ? "t" : "b"));
    ASSERT_EQ(source.Save(path.c_str(), c.format), S_OK);
    Image loaded;
    ASSERT_EQ(loaded.Load(path.c_str()), S_OK);
    EXPECT_EQ(loaded.GetBPP(), c.loadedBpp);
    ExpectSameColours(source, loaded);
    // GIF has no field for dots per inch. The tolerance covers formats that store whole pixels per
    // metre: 300 dpi becomes 11811, which reads back as 299.9994.
    if (c.format != ImageFormat::Gif) {
      EXPECT_NEAR(loaded.GetHorizontalResolution(), 300, 0.5);
      EXPECT_NEAR(loaded.GetVerticalResolution(), 150, 0.5);
    }
    if (c.bpp == 32 && c.format != ImageFormat::Gif) {
      // Alpha survives where the format has it.
      auto* p = static_cast<const uint8_t*>(loaded.GetPixelAddress(3, 5));
      // Pattern stores column times 40 as alpha, so column 3 must hold 120.
      EXPECT_EQ(p[3], 120);
    }
    if (c.bpp == 8 && c.grey && c.loadedBpp == 8) {
      EXPECT_TRUE(loaded.HasGreyRampPalette());
    }
  }
}

// GIF appears with indexed depths alone, since its pixels are palette indices; colour pictures
// have their own test below.
INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessRoundTrip,
    ::testing::Values(RoundTrip{ImageFormat::Bmp, 1, true, 1}, RoundTrip{ImageFormat::Bmp, 4, false, 4},
                      RoundTrip{ImageFormat::Bmp, 8, true, 8}, RoundTrip{ImageFormat::Bmp, 8, false, 8},
                      RoundTrip{ImageFormat::Bmp, 24, false, 24}, RoundTrip{ImageFormat::Bmp, 32, false, 32},
                      RoundTrip{ImageFormat::Png, 1, true, 1}, RoundTrip{ImageFormat::Png, 4, false, 4},
                      RoundTrip{ImageFormat::Png, 8, true, 8}, RoundTrip{ImageFormat::Png, 8, false, 8},
                      RoundTrip{ImageFormat::Png, 24, false, 24}, RoundTrip{ImageFormat::Png, 32, false, 32},
                      RoundTrip{ImageFormat::Tiff, 1, true, 1}, RoundTrip{ImageFormat::Tiff, 4, false, 4},
                      RoundTrip{ImageFormat::Tiff, 8, true, 8}, RoundTrip{ImageFormat::Tiff, 8, false, 8},
                      RoundTrip{ImageFormat::Tiff, 24, false, 24}, RoundTrip{ImageFormat::Tiff, 32, false, 32},
                      RoundTrip{ImageFormat::Gif, 1, true, 8}, RoundTrip{ImageFormat::Gif, 4, false, 8},
                      RoundTrip{ImageFormat::Gif, 8, false, 8}));

TEST_F(ImageFilesTest, GifOfAColourPictureKeepsUpTo256ColoursExactly) {
  Image source;
  ASSERT_TRUE(source.Create(64, 16, 24));
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0),   RGB(0, 0, 255),    RGB(255, 255, 0),
                              RGB(0, 0, 0),   RGB(255, 255, 255), RGB(128, 128, 128), RGB(0, 128, 255)};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) source.SetPixel(x, y, colours[x / 8]);
  // The eight bands use eight colours, well within a GIF palette, so no colour may move at all.
  std::string path = Path("q.gif");
  ASSERT_EQ(source.Save(path.c_str(), ImageFormat::Gif), S_OK);
  Image loaded;
  ASSERT_EQ(loaded.Load(path.c_str()), S_OK);
  EXPECT_EQ(loaded.GetBPP(), 8);
  ExpectSameColours(source, loaded);

  // Thousands of colours go through the quantiser: close, not exact.
  Image ramp;
  ASSERT_TRUE(ramp.Create(64, 64, 24));
  // Red and green step separately, which makes 64 * 64 = 4096 different colours, far more than
  // 256.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ramp.SetPixel(x, y, RGB(x * 4, y * 4, 128));
  ASSERT_EQ(ramp.Save(path.c_str(), ImageFormat::Gif), S_OK);
  ASSERT_EQ(loaded.Load(path.c_str()), S_OK);
  // The tolerance applies to the worst channel of the worst pixel, not to an average.
  ExpectSameColours(ramp, loaded, 40);
}

TEST_F(ImageFilesTest, JpegKeepsChannelOrderDensityAndDefaultQuality) {
  Image source;
  ASSERT_TRUE(source.Create(32, 16, 24));
  // The colour changes at column 16, on a block border, and the samples below are taken well
  // inside each half, so blur at the edge does not reach them.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) source.SetPixel(x, y, x < 16 ? RGB(255, 0, 0) : RGB(0, 0, 255));
  source.SetResolution(200, 300);
  std::string path = Path("red.jpg");
  ASSERT_EQ(source.Save(path.c_str(), ImageFormat::Jpeg), S_OK);

  std::vector<uint8_t> file = ReadFile(path);
  ASSERT_GT(file.size(), 20u);
  // JFIF APP0: units at 13, X density at 14, Y density at 16 (big-endian).
  ASSERT_EQ(std::memcmp(file.data() + 6, "JFIF", 4), 0);
  // Unit 1 means dots per inch, so the densities need no conversion.
  EXPECT_EQ(file[13], 1);
  EXPECT_EQ(file[14] * 256 + file[15], 200);
  EXPECT_EQ(file[16] * 256 + file[17], 300);
  // Quality 75 halves the standard tables: the first luminance entry 16 -> 8.
  bool found = false;
  for (size_t i = 0; i + 5 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDB) {
      // After the marker come two length bytes and one table id, so the first entry is at i + 5.
      // Quality 75 scales by 200 - 2 * 75 = 50 percent: (16 * 50 + 50) / 100 = 8.
      EXPECT_EQ(file[i + 5], 8);
      found = true;
      break;
    }
  // Without this the test would pass on a file that has no table at all.
  EXPECT_TRUE(found);

  Image loaded;
  ASSERT_EQ(loaded.Load(path.c_str()), S_OK);
  EXPECT_EQ(loaded.GetBPP(), 24);
  EXPECT_NEAR(loaded.GetHorizontalResolution(), 200, 0.01);
  COLORREF left = loaded.GetPixel(4, 8), right = loaded.GetPixel(28, 8);
  EXPECT_GT(GetRValue(left), 230);
  EXPECT_LT(GetBValue(left), 30);
  EXPECT_GT(GetBValue(right), 230);
  EXPECT_LT(GetRValue(right), 30);
}

TEST_F(ImageFilesTest, JpegOfGreyAndIndexedPictures) {
  Image grey = Pattern(8, 40, 24, false, true);
  std::string path = Path("g.jpg");
  ASSERT_EQ(grey.Save(path.c_str(), ImageFormat::Jpeg, 95), S_OK);
  Image loaded;
  ASSERT_EQ(loaded.Load(path.c_str()), S_OK);
  EXPECT_EQ(loaded.GetBPP(), 8);
  EXPECT_TRUE(loaded.HasGreyRampPalette());

  Image flat;
  ASSERT_TRUE(flat.Create(16, 16, 4));
  RGBQUAD green{0, 200, 0, 0};
  // Sets index 0 alone. The new picture's pixels are all index 0, so the whole picture is this
  // green.
  flat.SetColorTable(0, 1, &green);
  ASSERT_EQ(flat.Save(path.c_str(), ImageFormat::Jpeg), S_OK);
  ASSERT_EQ(loaded.Load(path.c_str()), S_OK);
  // An indexed picture with real colours comes back as 24 bits, while the grey one above stays at
  // 8.
  EXPECT_EQ(loaded.GetBPP(), 24);
  EXPECT_NEAR(GetGValue(loaded.GetPixel(8, 8)), 200, 4);
  EXPECT_LT(GetRValue(loaded.GetPixel(8, 8)), 8);

  EXPECT_EQ(flat.Save(path.c_str(), ImageFormat::Jpeg, 101), E_INVALIDARG);
}

TEST_F(ImageFilesTest, MimeTypeChoosesTheEncoder) {
  Image source = Pattern(24, 8, 8, false);
  struct Case {
    const wchar_t* mime;
    const char* magic;
    size_t length;
  } cases[] = {{L"image/jpeg", "\xFF\xD8\xFF", 3}, {L"image/bmp", "BM", 2}, {L"image/png", "\x89PNG", 4},
               {L"image/tiff", "II*", 4}, {L"image/gif", "GIF8", 4}};
  for (const Case& c : cases) {
    // The name has no extension, so the MIME type alone can select the format.
    std::string path = Path("mime");
    // Widening byte by byte is right only for ASCII characters, so the folder's path has to be
    // plain ASCII.
    std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(source.Save(wide.c_str(), c.mime), S_OK);
    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_GE(file.size(), c.length);
    EXPECT_EQ(std::memcmp(file.data(), c.magic, c.length), 0);
  }
  std::string other = Path("other");
  std::wstring wide(other.begin(), other.end());
  EXPECT_EQ(source.Save(wide.c_str(), L"image/x-pcx"), E_FAIL);
  // An unknown type must be refused before the target file is created.
  EXPECT_FALSE(ck_test::PathExists(other));
  // The cast chooses the overload that takes a MIME string; a bare nullptr would not say which one
  // is meant.
  EXPECT_EQ(source.Save(wide.c_str(), static_cast<const wchar_t*>(nullptr)), E_INVALIDARG);
}

TEST_F(ImageFilesTest, ExtensionChoosesTheEncoderOnWindowsPaths) {
  Image source = Pattern(8, 8, 8, false, true);
  ASSERT_EQ(source.Save(L"C:\\pictures.png"), S_OK);
  // The picture was saved under a Windows path, so the test has to map it to the host's path
  // before it can open the file.
  std::vector<uint8_t> file = ReadFile(w32::ToHostPath(std::string_view("C:\\pictures.png")));
  ASSERT_GE(file.size(), 4u);
  // A PNG signature has the letter P as its second byte.
  EXPECT_EQ(file[1], 'P');
  Image loaded;
  EXPECT_EQ(loaded.Load(L"C:\\pictures.png"), S_OK);
  EXPECT_EQ(source.Save(L"C:\\pictures.pcx"), E_FAIL);
  // Without an extension there is nothing to choose a format by, so this fails like an unknown
  // one.
  EXPECT_EQ(source.Save(L"C:\\pictures"), E_FAIL);
}

TEST_F(ImageFilesTest, LoadFailuresLeaveANullPicture) {
  // Starts with a loaded picture, so the null check after the first failure proves that the old
  // one was dropped.
  Image image = Pattern(24, 4, 4, false);
  EXPECT_EQ(image.Load(Path("missing.png").c_str()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(image.IsNull());

  std::string junk = Path("junk.jpg");
  std::ofstream(junk) << "this is not a picture at all";
  EXPECT_EQ(image.Load(junk.c_str()), E_FAIL);
  EXPECT_EQ(image.Load(static_cast<const char*>(nullptr)), E_INVALIDARG);
  EXPECT_EQ(image.Load(static_cast<const wchar_t*>(nullptr)), E_INVALIDARG);
  // Opening a folder as a file gives access denied, as it does on Windows.
  EXPECT_EQ(image.Load(dir_.c_str()), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(image.LoadFromMemory(nullptr, 0), E_FAIL);
  EXPECT_TRUE(image.IsNull());
}

TEST_F(ImageFilesTest, SavingToAFolderThatIsNotThereWritesNothing) {
  Image source = Pattern(24, 4, 4, false);
  std::string path = Path("no/such/folder/x.bmp");
  // The expected code goes through the same errno mapping the platform layer offers, so the test
  // does not fix a Win32 number of its own.
  EXPECT_EQ(source.Save(path.c_str(), ImageFormat::Bmp), HRESULT_FROM_WIN32(w32::Win32ErrorFromErrno(ENOENT)));
  EXPECT_FALSE(ck_test::PathExists(path));
  Image empty;
  // An empty picture fails although the folder exists, and no empty file may be left behind.
  EXPECT_EQ(empty.Save(Path("e.bmp").c_str(), ImageFormat::Bmp), E_FAIL);
  EXPECT_FALSE(ck_test::PathExists(Path("e.bmp")));
}

TEST_F(ImageFilesTest, OneBitPicturesLoadDarkFirst) {
  // A 1-bit BMP whose table is white then black, with one "black" pixel
  // (bit 1): after loading, black is index 0 and the bits follow.
  Image source;
  ASSERT_TRUE(source.Create(10, 2, 1));
  // White comes first here, the reverse of the order that loading must produce.
  RGBQUAD table[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  source.SetColorTable(0, 2, table);
  // Black is entry 1 of this table, so this sets a bit while the remaining pixels stay 0, which
  // means white.
  source.SetPixel(3, 1, RGB(0, 0, 0));
  for (ImageFormat format : {ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Tiff}) {
    std::string path = Path("bw");
    ASSERT_EQ(source.Save(path.c_str(), format), S_OK);
    Image loaded;
    ASSERT_EQ(loaded.Load(path.c_str()), S_OK);
    ASSERT_EQ(loaded.GetBPP(), 1);
    RGBQUAD c[2];
    loaded.GetColorTable(0, 2, c);
    EXPECT_EQ(c[0].rgbRed, 0);
    EXPECT_EQ(c[1].rgbRed, 255);
    ExpectSameColours(source, loaded);
    // Raw bits read as DeviceGray: the black pixel is a clear bit.
    auto* row = static_cast<const uint8_t*>(loaded.GetPixelAddress(0, 1));
    // Column 3 is bit 0x10, and 0xFF without it is 0xEF.
    EXPECT_EQ(row[0], 0xEF);
    // A row of ten pixels uses just the top two bits of its second byte; the rest is padding, so
    // it is masked out.
    EXPECT_EQ(row[1] & 0xC0, 0xC0);
  }
}

}  // namespace
