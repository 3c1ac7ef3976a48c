// The DIB class: storage order, pitch, pixel access and colour tables.
#include <gtest/gtest.h>
#include <w32/imaging.h>

#include <cstring>

namespace {

using w32::Image;

// Runs the Image class through its public calls and compares what comes back with values worked
// out by hand. The parameterised tests take each depth in turn and create the same 13 x 5 picture
// twice, with a positive and a negative height, so one set of expectations covers both storage
// orders. The plain tests after them each build their own small pictures for refusals, colour
// tables, moves, resolution and format names. No state passes from one test to another.
// ASSERT_TRUE guards the Create calls whose pixels or header are used afterwards, because a null
// picture has no rows to look at.
struct DepthCase {
  int bpp;
  int stride;  // for a 13-pixel row
};

class ImageDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ImageDepthTest, RowsReadTopFirstInBothStorageOrders) {
  const DepthCase& c = GetParam();
  // The sign goes into the height: 5 asks for bottom-up storage and -5 for top-down, while
  // GetHeight() answers 5 for both.
  for (int sign : {1, -1}) {
    Image image;
    ASSERT_TRUE(image.Create(13, sign * 5, c.bpp));
    EXPECT_EQ(image.GetWidth(), 13);
    EXPECT_EQ(image.GetHeight(), 5);
    EXPECT_EQ(image.GetBPP(), c.bpp);
    EXPECT_EQ(image.IsTopDown(), sign < 0);
    // Bottom-up storage gives a negative pitch, so stepping by the pitch
    // from GetBits() still walks the rows from the top.
    EXPECT_EQ(image.GetPitch(), sign > 0 ? -c.stride : c.stride);
    EXPECT_EQ(image.GetStride(), static_cast<size_t>(c.stride));
    auto* top = static_cast<uint8_t*>(image.GetBits());
    for (int y = 0; y < 5; ++y)
      EXPECT_EQ(image.GetPixelAddress(0, y), top + y * image.GetPitch());
    // Pixel 8 starts on a whole byte at every depth tested, so the offset is exact: 8 * 1 / 8 is
    // byte 1 at 1 bit, and 8 * 24 / 8 is byte 24 at 24 bits.
    EXPECT_EQ(image.GetPixelAddress(8, 1), top + image.GetPitch() + 8 * c.bpp / 8);
    BITMAPINFOHEADER h = image.GetInfoHeader();
    EXPECT_EQ(h.biSize, 40u);
    // Unlike GetHeight(), the header keeps the sign, which is how a DIB header records its row
    // order.
    EXPECT_EQ(h.biHeight, sign * 5);
    EXPECT_EQ(h.biBitCount, c.bpp);
    EXPECT_EQ(h.biSizeImage, static_cast<DWORD>(c.stride * 5));
    EXPECT_EQ(h.biXPelsPerMeter, 3780);  // 96 dpi
  }
}

// Pixel 12 is the last of its row. Row 4 must stay black, which a vertical flip would break, and
// so must pixel 11, which at 1 bit shares a byte with pixel 12 and would show a wrong bit mask.
// White can be stored exactly at the indexed depths because the starting grey ramp ends in white.
TEST_P(ImageDepthTest, SetPixelLandsInTheTopRowWhateverTheOrder) {
  const DepthCase& c = GetParam();
  for (int sign : {1, -1}) {
    Image image;
    ASSERT_TRUE(image.Create(13, sign * 5, c.bpp));
    image.SetPixel(12, 0, RGB(255, 255, 255));
    EXPECT_EQ(image.GetPixel(12, 0), RGB(255, 255, 255));
    EXPECT_EQ(image.GetPixel(12, 4), RGB(0, 0, 0));
    EXPECT_EQ(image.GetPixel(11, 0), RGB(0, 0, 0));
    // The written bits are in the top row as GetBits() sees it.
    const auto* top = static_cast<const uint8_t*>(image.GetBits());
    bool any = false;
    for (int i = 0; i < c.stride; ++i) any = any || top[i] != 0;
    EXPECT_TRUE(any);
    // Coordinates outside the picture give CLR_INVALID: 13 is one past the last column, and -1 is
    // above the top row.
    EXPECT_EQ(image.GetPixel(13, 0), CLR_INVALID);
    EXPECT_EQ(image.GetPixel(0, -1), CLR_INVALID);
  }
}

// Strides are the row's bits rounded up to whole 4-byte units. At 4 bits, 13 pixels are 52 bits,
// so 7 bytes become 8; at 24 bits, 39 bytes become 40; at 32 bits, 52 bytes need no padding.
INSTANTIATE_TEST_SUITE_P(Depths, ImageDepthTest,
                         ::testing::Values(DepthCase{1, 4}, DepthCase{4, 8}, DepthCase{8, 16},
                                           DepthCase{24, 40}, DepthCase{32, 52}));

TEST(ImageTest, RefusesDepthsAndSizesADibCannotHave) {
  Image image;
  for (int bpp : {0, 2, 15, 16, 48}) EXPECT_FALSE(image.Create(4, 4, bpp)) << bpp;
  // A negative height selects top-down order, but a negative width has no meaning and is refused
  // like zero.
  EXPECT_FALSE(image.Create(0, 4, 24));
  EXPECT_FALSE(image.Create(-3, 4, 24));
  EXPECT_FALSE(image.Create(4, 0, 24));
  EXPECT_FALSE(image.Create(100000, 100000, 32));  // over the 2 GiB DIB limit
  // After a row of failed calls the object is still null, so a refused Create leaves nothing half
  // made.
  EXPECT_TRUE(image.IsNull());
  EXPECT_EQ(image.GetBits(), nullptr);
}

// The ramp spreads the entries evenly from 0 to 255. With 16 entries the step is 255 / 15 = 17, so
// entry 1 is 17 and entry 15 is 255; with 2 entries only black and white remain.
TEST(ImageTest, NewIndexedPicturesHaveAGreyRamp) {
  Image one, four, eight;
  ASSERT_TRUE(one.Create(3, 3, 1));
  ASSERT_TRUE(four.Create(3, 3, 4));
  ASSERT_TRUE(eight.Create(3, 3, 8));
  EXPECT_EQ(one.GetMaxColorTableEntries(), 2);
  EXPECT_EQ(four.GetMaxColorTableEntries(), 16);
  EXPECT_EQ(eight.GetMaxColorTableEntries(), 256);
  RGBQUAD c[2];
  one.GetColorTable(0, 2, c);
  EXPECT_EQ(c[0].rgbRed, 0);
  EXPECT_EQ(c[1].rgbRed, 255);
  four.GetColorTable(15, 1, c);
  EXPECT_EQ(c[0].rgbGreen, 255);
  four.GetColorTable(1, 1, c);
  EXPECT_EQ(c[0].rgbGreen, 17);
  EXPECT_TRUE(one.HasGreyRampPalette());
  EXPECT_TRUE(four.HasGreyRampPalette());
  EXPECT_TRUE(eight.HasGreyRampPalette());

  // RGBQUAD stores blue, green, red, reserved, so 255 in third place is red. This one entry off
  // the ramp is enough to make HasGreyRampPalette() false.
  RGBQUAD red{0, 0, 255, 0};
  eight.SetColorTable(7, 1, &red);
  EXPECT_FALSE(eight.HasGreyRampPalette());
  EXPECT_TRUE(eight.IsIndexed());

  Image colour;
  ASSERT_TRUE(colour.Create(3, 3, 24));
  EXPECT_FALSE(colour.IsIndexed());
  EXPECT_EQ(colour.GetMaxColorTableEntries(), 0);
  EXPECT_FALSE(colour.HasGreyRampPalette());
}

// The pixel takes the index of the closest entry, and GetPixel then returns that entry's colour,
// not the one asked for. RGB(250, 10, 10) differs from the red entry by 50, 10 and 10, so it reads
// back as RGB(200, 0, 0).
TEST(ImageTest, IndexedSetPixelPicksTheNearestTableColour) {
  Image image;
  ASSERT_TRUE(image.Create(4, 1, 4));
  RGBQUAD table[3] = {{0, 0, 0, 0}, {0, 0, 200, 0}, {200, 0, 0, 0}};  // black, red, blue
  image.SetColorTable(0, 3, table);
  image.SetPixel(1, 0, RGB(250, 10, 10));
  image.SetPixel(2, 0, RGB(10, 10, 240));
  EXPECT_EQ(image.GetPixel(1, 0), RGB(200, 0, 0));
  EXPECT_EQ(image.GetPixel(2, 0), RGB(0, 0, 200));
  const auto* row = static_cast<const uint8_t*>(image.GetBits());
  // Two pixels share a byte, with the left one in the high four bits.
  EXPECT_EQ(row[0], 0x01);  // pixel 0 index 0, pixel 1 index 1
  EXPECT_EQ(row[1], 0x20);  // pixel 2 index 2
}

TEST(ImageTest, ThirtyTwoBitPixelsKeepTheirFourthByte) {
  Image image;
  ASSERT_TRUE(image.Create(2, 2, 32, Image::createAlphaChannel));
  EXPECT_TRUE(image.HasAlphaChannel());
  auto* p = static_cast<uint8_t*>(image.GetPixelAddress(1, 1));
  // Bytes lie in the order blue, green, red, fourth, so 1, 2, 3 reads back as RGB(3, 2, 1) and the
  // 4 has no part in the colour.
  p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 4;
  EXPECT_EQ(image.GetPixel(1, 1), RGB(3, 2, 1));
  Image plain;
  ASSERT_TRUE(plain.Create(2, 2, 32));
  // Depth alone does not make an alpha channel; the flag given to Create does.
  EXPECT_FALSE(plain.HasAlphaChannel());
}

TEST(ImageTest, MovingHandsThePixelsOver) {
  Image a;
  ASSERT_TRUE(a.Create(5, -2, 24));
  a.SetPixel(4, 1, RGB(9, 8, 7));
  a.SetResolution(300, 200);
  const void* bits = a.GetBits();
  Image b(std::move(a));
  EXPECT_TRUE(a.IsNull());
  // The same address shows that the pixels were handed over, not copied. Resolution and row order
  // have to travel with them.
  EXPECT_EQ(b.GetBits(), bits);
  EXPECT_EQ(b.GetPixel(4, 1), RGB(9, 8, 7));
  EXPECT_FLOAT_EQ(b.GetHorizontalResolution(), 300);
  EXPECT_FLOAT_EQ(b.GetVerticalResolution(), 200);
  Image c;
  c = std::move(b);
  EXPECT_TRUE(b.IsNull());
  EXPECT_TRUE(c.IsTopDown());
  c.Destroy();
  EXPECT_TRUE(c.IsNull());
  EXPECT_EQ(c.GetWidth(), 0);
}

TEST(ImageTest, ResolutionIgnoresNonsense) {
  Image image;
  ASSERT_TRUE(image.Create(1, 1, 8));
  EXPECT_FLOAT_EQ(image.GetHorizontalResolution(), 96);
  // Values of zero or below are ignored, so both directions keep the 96 dpi they started with.
  image.SetResolution(-5, 0);
  EXPECT_FLOAT_EQ(image.GetHorizontalResolution(), 96);
  EXPECT_FLOAT_EQ(image.GetVerticalResolution(), 96);
  image.SetResolution(200, 300);
  BITMAPINFOHEADER h = image.GetInfoHeader();
  // Pixels per metre are dpi / 0.0254, rounded: 200 gives 7874 and 300 gives 11811.
  EXPECT_EQ(h.biXPelsPerMeter, 7874);
  EXPECT_EQ(h.biYPelsPerMeter, 11811);
  EXPECT_EQ(h.biClrUsed, 256u);
}

// Matching ignores case, and a null or unlisted name gives Unknown. Only a dot in the last path
// component starts an extension, so a folder called a.png does not make the file b a PNG.
TEST(ImageTest, MimeTypesAndExtensionsNameTheFiveFormats) {
  EXPECT_EQ(w32::ImageFormatFromMimeType(L"image/jpeg"), w32::ImageFormat::Jpeg);
  EXPECT_EQ(w32::ImageFormatFromMimeType(L"image/bmp"), w32::ImageFormat::Bmp);
  EXPECT_EQ(w32::ImageFormatFromMimeType(L"image/png"), w32::ImageFormat::Png);
  EXPECT_EQ(w32::ImageFormatFromMimeType(L"IMAGE/TIFF"), w32::ImageFormat::Tiff);
  EXPECT_EQ(w32::ImageFormatFromMimeType(L"image/gif"), w32::ImageFormat::Gif);
  EXPECT_EQ(w32::ImageFormatFromMimeType(L"image/webp"), w32::ImageFormat::Unknown);
  EXPECT_EQ(w32::ImageFormatFromMimeType(nullptr), w32::ImageFormat::Unknown);
  EXPECT_STREQ(w32::MimeTypeOfImageFormat(w32::ImageFormat::Tiff), L"image/tiff");
  EXPECT_EQ(w32::MimeTypeOfImageFormat(w32::ImageFormat::Unknown), nullptr);

  EXPECT_EQ(w32::ImageFormatFromPath(L"C:\\a\\b.JPG"), w32::ImageFormat::Jpeg);
  EXPECT_EQ(w32::ImageFormatFromPath(L"C:\\a\\b.tif"), w32::ImageFormat::Tiff);
  EXPECT_EQ(w32::ImageFormatFromPath(L"b.Dib"), w32::ImageFormat::Bmp);
  EXPECT_EQ(w32::ImageFormatFromPath(L"C:\\a.png\\b"), w32::ImageFormat::Unknown);
  EXPECT_EQ(w32::ImageFormatFromPath(L"C:\\a\\b.pcx"), w32::ImageFormat::Unknown);
  EXPECT_EQ(w32::ImageFormatFromPath(L"noext"), w32::ImageFormat::Unknown);
}

}  // namespace
