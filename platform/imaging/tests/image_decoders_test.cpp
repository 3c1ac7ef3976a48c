// Files that other writers make: BMP variants built by hand, TIFF, PNG,
// JPEG and GIF kinds written with the libraries themselves, and damaged
// files of every format.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <w32/imaging.h>

#include <ck_test/test_env.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using w32::Image;
using w32::ImageFormat;

// Feeds the Image loader with files it did not write itself and checks depth, colours and failure
// results. BMP files are put together byte by byte with the little-endian helpers, while the other
// formats are mostly written to a temporary folder by libtiff, libpng, libjpeg and giflib and then
// loaded by path. The expected colours are worked out from the samples each test writes, with
// tolerances where JPEG is lossy. The last tests cut, flip or patch encoded files in memory and
// check that a refused load leaves a null picture.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Low half first, so 54 is stored as 36 00 00 00 in hex.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A BMP with a 40-byte header; `pixels` already padded to DWORD rows.
std::vector<uint8_t> Bmp(int width, int height, int bpp, uint32_t compression,
                         const std::vector<uint8_t>& palette, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> f;
  // Stored low byte first, this gives the letters B and M.
  Put16(f, 0x4D42);
  // 54 is the 14-byte file header plus the 40-byte info header; the same sum without the pixels is
  // the offset of the pixel data below.
  Put32(f, static_cast<uint32_t>(54 + palette.size() + pixels.size()));
  Put32(f, 0);
  Put32(f, static_cast<uint32_t>(54 + palette.size()));
  Put32(f, 40);
  Put32(f, static_cast<uint32_t>(width));
  // A negative height keeps its two's complement bits through the cast, which is how a BMP says
  // that its first row is the top one.
  Put32(f, static_cast<uint32_t>(height));
  Put16(f, 1);
  Put16(f, static_cast<uint32_t>(bpp));
  Put32(f, compression);
  Put32(f, static_cast<uint32_t>(pixels.size()));
  // 2835 pixels per metre is 72 dpi, the resolution a later test expects back.
  Put32(f, 2835);
  Put32(f, 2835);
  // A palette entry takes four bytes, so 12 palette bytes declare 3 colours. An empty palette
  // gives 0.
  Put32(f, static_cast<uint32_t>(palette.size() / 4));
  Put32(f, 0);
  f.insert(f.end(), palette.begin(), palette.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// googletest builds a new fixture object for each test, so each test asks for its own folder and
// file names may repeat between tests.
class DecoderTest : public ::testing::Test {
 protected:
  std::string dir_ = ck_test::MakeTempDir("dec");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
};

TEST_F(DecoderTest, BmpStorageOrderFollowsTheHeight) {
  // Two rows of two 24-bit pixels: the first stored row is red.
  std::vector<uint8_t> rows = {0, 0, 255, 0, 0, 255, 0, 0,  // red red + pad
                               255, 0, 0, 255, 0, 0, 0, 0};  // blue blue + pad
  Image up, down;
  // The same pixel bytes go into both files and the sign of the height is the one difference, so a
  // swapped result can come from nothing but the row order.
  std::vector<uint8_t> bottomUp = Bmp(2, 2, 24, 0, {}, rows);
  std::vector<uint8_t> topDown = Bmp(2, -2, 24, 0, {}, rows);
  ASSERT_EQ(up.LoadFromMemory(bottomUp.data(), bottomUp.size()), S_OK);
  ASSERT_EQ(down.LoadFromMemory(topDown.data(), topDown.size()), S_OK);
  EXPECT_FALSE(up.IsTopDown());
  EXPECT_TRUE(down.IsTopDown());
  EXPECT_EQ(up.GetPixel(0, 1), RGB(255, 0, 0));  // first stored row is the bottom
  EXPECT_EQ(up.GetPixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(down.GetPixel(0, 0), RGB(255, 0, 0));
  // Top-first access through the pitch.
  auto* top = static_cast<const uint8_t*>(up.GetBits());
  EXPECT_EQ(top[0], 255);  // blue byte of the blue top row
  // The pitch may be negative: adding it to the address of the top row leads to the row below in
  // the picture, wherever that lies in memory. Offset 2 is the red byte, as pixels are stored
  // blue, green, red.
  EXPECT_EQ(top[up.GetPitch() + 2], 255);  // red byte of the red bottom row
  EXPECT_NEAR(up.GetHorizontalResolution(), 72, 0.1);
}

TEST_F(DecoderTest, BmpRle8AndSixteenBit) {
  // RLE8: 3 x 2, row 0 (bottom) = 1 1 1, row 1 = absolute 0 1 2.
  std::vector<uint8_t> palette = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
  // The bytes read as follows: 3 1 is a run of three pixels of index 1, and 0 0 ends the row. Then
  // 0 3 announces three literal pixels, 0 1 2, followed by a pad byte to keep an even length. The
  // next 0 0 ends that row and 0 1 ends the bitmap.
  std::vector<uint8_t> rle = {3, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 0, 0, 1};
  std::vector<uint8_t> file = Bmp(3, 2, 8, 1, palette, rle);
  Image image;
  ASSERT_EQ(image.LoadFromMemory(file.data(), file.size()), S_OK);
  EXPECT_EQ(image.GetBPP(), 8);
  EXPECT_EQ(image.GetPixel(2, 1), RGB(255, 255, 255));
  EXPECT_EQ(image.GetPixel(0, 0), RGB(0, 0, 0));
  // Index 2 is stored as 0 0 255 0, which is red because palette entries are in blue, green, red
  // order.
  EXPECT_EQ(image.GetPixel(2, 0), RGB(255, 0, 0));

  // 16-bit 5-5-5: one white pixel and one pure green pixel.
  std::vector<uint8_t> pixels = {0xFF, 0x7F, 0xE0, 0x03};
  file = Bmp(2, 1, 16, 0, {}, pixels);
  ASSERT_EQ(image.LoadFromMemory(file.data(), file.size()), S_OK);
  EXPECT_EQ(image.GetBPP(), 24);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(image.GetPixel(1, 0), RGB(0, 255, 0));
}

TEST_F(DecoderTest, BmpDamageIsRefused) {
  // A row of four 8-bit pixels is already a multiple of four bytes, so no padding is needed.
  std::vector<uint8_t> rows(4 * 8, 0x80);
  std::vector<uint8_t> good = Bmp(4, 8, 8, 0, std::vector<uint8_t>(1024, 0), rows);
  Image image;
  // The intact file must load first; otherwise the refusals below could have another cause.
  ASSERT_EQ(image.LoadFromMemory(good.data(), good.size()), S_OK);
  // Cut anywhere (header, palette or rows), or with impossible fields:
  // refused.
  for (size_t n : {size_t{10}, size_t{30}, size_t{60}, size_t{500}, size_t{1100}, good.size() - 1}) {
    std::vector<uint8_t> part(good.begin(), good.begin() + n);
    EXPECT_EQ(image.LoadFromMemory(part.data(), part.size()), E_FAIL) << n;
  }
  std::vector<uint8_t> bad = good;
  // Offset 28 is the low byte of the bit count: 14 bytes of file header, then 14 into the info
  // header.
  bad[28] = 7;  // 7 bits per pixel
  EXPECT_EQ(image.LoadFromMemory(bad.data(), bad.size()), E_FAIL);
  bad = good;
  // The height starts at offset 22, low byte first.
  bad[22] = 0xFF, bad[23] = 0xFF, bad[24] = 0xFF, bad[25] = 0x7F;  // height 2^31 - 1
  EXPECT_EQ(image.LoadFromMemory(bad.data(), bad.size()), E_FAIL);
  // The picture held a good image at the start, so this also shows that a failed load drops the
  // old content.
  EXPECT_TRUE(image.IsNull());
}

// Writes a TIFF through libtiff with the given fields and rows.
void WriteTiff(const std::string& path, uint32_t width, uint32_t height, uint16_t bps, uint16_t spp,
               uint16_t photometric, uint16_t compression, const std::vector<uint8_t>& data, bool tiled = false,
               const uint16_t* colormap = nullptr) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  // A failed ASSERT returns from this helper alone; the calling test goes on to its own load
  // check.
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (colormap) {
    // The map is three planes in a row, reds, greens and blues, each with one entry per possible
    // sample value: 16 for 4 bits.
    size_t n = static_cast<size_t>(1) << bps;
    TIFFSetField(tif, TIFFTAG_COLORMAP, colormap, colormap + n, colormap + 2 * n);
  }
  // Rows are packed and rounded up to whole bytes: three 4-bit pixels are 12 bits and take 2
  // bytes.
  size_t rowBytes = (static_cast<size_t>(width) * bps * spp + 7) / 8;
  if (tiled) {
    // TIFF tile sides must be multiples of 16, so this is the smallest tile there is.
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(16 * 16 * spp * bps / 8);
    // Walks the picture tile by tile and copies pixel by pixel, as a tile row and a picture row
    // differ in length. The offsets assume pixels of whole bytes, such as 3 bytes for 8-bit RGB.
    for (uint32_t ty = 0; ty < height; ty += 16)
      for (uint32_t tx = 0; tx < width; tx += 16) {
        // The buffer is reused and edge tiles are filled only in part. A 20 x 18 picture has four
        // tiles, and the last one holds just 4 x 2 pixels, so without this it would carry pixels
        // of an earlier tile.
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = 0; y < 16 && ty + y < height; ++y)
          for (uint32_t x = 0; x < 16 && tx + x < width; ++x)
            std::memcpy(&tile[(y * 16 + x) * spp * bps / 8], &data[(ty + y) * rowBytes + (tx + x) * spp * bps / 8],
                        spp * bps / 8);
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
  } else {
    // The whole picture is one strip, which lets a single write call carry all rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(data.data()), static_cast<tmsize_t>(rowBytes * height));
  }
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
}

TEST_F(DecoderTest, TiffKindsOfOtherWriters) {
  Image image;
  // Min-is-white 8-bit grey: 0 is white.
  std::string path = Path("w.tif");
  // Min-is-white turns the scale round, so 200 must load as 255 - 200 = 55.
  WriteTiff(path, 2, 1, 8, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, {0, 200});
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetBPP(), 8);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(image.GetPixel(1, 0), RGB(55, 55, 55));

  // Palette with a 16-bit colour map.
  std::vector<uint16_t> map(3 * 16, 0);
  map[1] = 0xFFFF;            // entry 1 red
  // The blue plane starts after 16 reds and 16 greens, so this is index 34.
  map[2 * 16 + 2] = 0xFFFF;   // entry 2 blue
  // The high nibble is the left pixel: 0x12 holds indices 1 and 2, and the third pixel is the 0 at
  // the top of the second byte.
  WriteTiff(path, 3, 1, 4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, {0x12, 0x00}, false, map.data());
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetBPP(), 4);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(image.GetPixel(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(image.GetPixel(2, 0), RGB(0, 0, 0));

  // Tiled RGB goes through the RGBA reader: 24-bit, same colours.
  std::vector<uint8_t> rgb(20 * 18 * 3);
  // Red and green stay constant while blue follows the byte offset modulo 256, so a misplaced tile
  // or pixel shows up as a wrong blue.
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 10, rgb[i + 2] = static_cast<uint8_t>(i);
  WriteTiff(path, 20, 18, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, rgb, true);
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetBPP(), 24);
  // This is the last pixel, in the partly filled corner tile. Its offset is 359 * 3 = 1077, which
  // leaves 53 as a byte.
  EXPECT_EQ(image.GetPixel(19, 17), RGB(200, 10, static_cast<uint8_t>((17 * 20 + 19) * 3)));

  // 16-bit grey is read through RGBA too.
  std::vector<uint8_t> deep = {0xFF, 0xFF, 0x00, 0x00};
  WriteTiff(path, 2, 1, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, deep);
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetBPP(), 24);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(image.GetPixel(1, 0), RGB(0, 0, 0));

  // JPEG-in-TIFF in YCbCr comes out as RGB.
  std::vector<uint8_t> flat(16 * 16 * 3);
  for (size_t i = 0; i < flat.size(); i += 3) flat[i] = 250, flat[i + 1] = 0, flat[i + 2] = 0;
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  // The compression has to be set before the colour mode below, since that tag exists only once
  // the JPEG codec is active.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  // With this mode libtiff takes RGB rows and converts them to YCbCr itself, so the input can stay
  // plain RGB.
  TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  TIFFWriteEncodedStrip(tif, 0, flat.data(), static_cast<tmsize_t>(flat.size()));
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetBPP(), 24);
  // JPEG loses a little, so the checks allow a margin. If the channels were left as YCbCr, a red
  // this strong would not come out with green near zero.
  EXPECT_GT(GetRValue(image.GetPixel(8, 8)), 235);
  EXPECT_LT(GetGValue(image.GetPixel(8, 8)), 20);
}

TEST_F(DecoderTest, TiffOfManyPagesLoadsTheFirst) {
  std::string path = Path("pages.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  // The two levels are far apart, so loading the wrong page cannot pass for a rounding error.
  for (uint8_t level : {10, 240}) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    uint8_t px = level;
    TIFFWriteEncodedStrip(tif, 0, &px, 1);
    // This closes the page and starts an empty one, which is why the fields are set again on each
    // pass.
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  Image image;
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(10, 10, 10));
}

TEST_F(DecoderTest, FaxPagesOfMinIsWhiteLoadBlackOnWhite) {
  // Group 4, white-is-zero: a set bit is black.
  std::vector<uint8_t> rows = {0x80, 0x00, 0x00, 0x01};  // 16 x 2: black at (0,0) and (15,1)
  std::string path = Path("fax.tif");
  WriteTiff(path, 16, 2, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, rows);
  Image image;
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  ASSERT_EQ(image.GetBPP(), 1);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(image.GetPixel(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(image.GetPixel(15, 1), RGB(0, 0, 0));
  auto* row = static_cast<const uint8_t*>(image.GetBits());
  // The stored 0x80 comes back inverted as 0x7F: loading turns min-is-white bits round instead of
  // keeping them with a white-first palette.
  EXPECT_EQ(row[0], 0x7F);  // black is a clear bit
  EXPECT_EQ(row[1], 0xFF);
}

TEST_F(DecoderTest, PngKindsOfOtherWriters) {
  // Each case names what is written and the depth it must load as. Grey with alpha has no indexed
  // form, so it is expected as 32 bits, while 16-bit samples are cut to 8.
  struct Case {
    int type, depth, interlace;
    int expectBpp;
  } cases[] = {{PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE, 8},
               {PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_NONE, 8},
               {PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, 24},
               {PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, 32},
               {PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_ADAM7, 32}};
  for (const Case& c : cases) {
    std::string path = Path("k.png");
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // Width 9 is a multiple of neither 4 nor 8, so a 2-bit row ends inside a byte: 18 bits take 3
    // bytes.
    const int w = 9, h = 7;
    png_set_IHDR(png, info, w, h, c.depth, c.type, c.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Asked for after the header is written, so libpng has worked out both numbers for the colour
    // type. For 16-bit RGBA that is 4 channels and 72 bytes a row.
    int channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(rowBytes, 0));
    // Pixel (x, y) = full white when x == y, else black; alpha full.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int samples = channels;
        for (int s = 0; s < samples; ++s) {
          bool alpha = (c.type & PNG_COLOR_MASK_ALPHA) && s == samples - 1;
          bool on = alpha || x == y;
          if (c.depth == 16) {
            // High and low byte are the same, so the sample reads alike in either byte order.
            rows[y][(x * samples + s) * 2] = on ? 0xFF : 0;
            rows[y][(x * samples + s) * 2 + 1] = on ? 0xFF : 0;
          } else if (c.depth == 8) {
            rows[y][x * samples + s] = on ? 0xFF : 0;
          } else if (on) {  // 2-bit grey
            // Four pixels share a byte, leftmost in the high bits: x = 0 shifts 3 by 6 to give
            // 0xC0, and x = 3 shifts it by 0 to give 0x03.
            rows[y][x / 4] |= static_cast<uint8_t>(3 << (6 - 2 * (x % 4)));
          }
        }
      }
    // The call returns 7 for Adam7 and 1 without interlacing. Complete rows are handed over again
    // in every pass, and libpng picks the pixels that belong to it.
    for (int pass = 0; pass < png_set_interlace_handling(png); ++pass)
      for (int y = 0; y < h; ++y) png_write_row(png, rows[y].data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);

    Image image;
    ASSERT_EQ(image.Load(path.c_str()), S_OK) << c.type << "/" << c.depth;
    EXPECT_EQ(image.GetBPP(), c.expectBpp);
    // (3, 3) lies on the white diagonal and (4, 3) just beside it, so a shift by one pixel fails
    // one of the two.
    EXPECT_EQ(image.GetPixel(3, 3), RGB(255, 255, 255)) << c.type << "/" << c.depth;
    EXPECT_EQ(image.GetPixel(4, 3), RGB(0, 0, 0)) << c.type << "/" << c.depth;
  }
}

TEST_F(DecoderTest, CmykJpegBecomesColour) {
  std::string path = Path("cmyk.jpg");
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = 8;
  cinfo.image_height = 8;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  // The defaults depend on the input colour space, so they come after it, and the quality comes
  // after the defaults because they would reset it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Adobe-style inverted CMYK for pure cyan: C full ink (0), M Y K none (255).
  uint8_t row[8 * 4];
  for (int x = 0; x < 8; ++x) row[4 * x] = 0, row[4 * x + 1] = 255, row[4 * x + 2] = 255, row[4 * x + 3] = 255;
  JSAMPROW r = row;
  // The same row is written eight times, which makes the picture flat and keeps compression error
  // small.
  for (int y = 0; y < 8; ++y) jpeg_write_scanlines(&cinfo, &r, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);

  Image image;
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetBPP(), 24);
  COLORREF c = image.GetPixel(4, 4);
  // With inverted samples a channel is its ink times K over 255: red is 0 * 255 / 255 = 0, and
  // green and blue are 255. Reading the samples as plain CMYK would give something quite
  // different.
  EXPECT_LT(GetRValue(c), 20);
  EXPECT_GT(GetGValue(c), 235);
  EXPECT_GT(GetBValue(c), 235);
}

TEST_F(DecoderTest, InterlacedGifWithAFrameInsideTheScreen) {
  std::string path = Path("i.gif");
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, 12, 10, 2, 3, map);  // background index 3 (blue)
  // The frame is 8 x 9 and sits at (2, 1) on the 12 x 10 screen, which leaves a border of
  // background. With no map of its own it uses the screen's.
  EGifPutImageDesc(gif, 2, 1, 8, 9, true, nullptr);
  // Interlaced rows come in pass order; row r of the frame is colour 1 when
  // r is even, else 2.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int r = kStart[pass]; r < 9; r += kStep[pass]) {
      GifPixelType line[8];
      std::memset(line, r % 2 == 0 ? 1 : 2, 8);
      EGifPutLine(gif, line, 8);
    }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);

  Image image;
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetWidth(), 12);
  EXPECT_EQ(image.GetHeight(), 10);
  EXPECT_EQ(image.GetBPP(), 8);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(0, 0, 255));  // background
  // Column 5 is inside the frame, and frame row r lies on screen row 1 + r. A loader that kept the
  // pass order would show row 8 in place of row 1, giving red where green is due.
  for (int r = 0; r < 9; ++r)
    EXPECT_EQ(image.GetPixel(5, 1 + r), r % 2 == 0 ? RGB(255, 0, 0) : RGB(0, 255, 0)) << r;
}

TEST_F(DecoderTest, DamagedFilesOfEveryFormatFailWithoutHarm) {
  Image source;
  ASSERT_TRUE(source.Create(64, 48, 24));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) source.SetPixel(x, y, RGB(x * 4, y * 5, (x ^ y) * 3));
  for (ImageFormat format : {ImageFormat::Bmp, ImageFormat::Jpeg, ImageFormat::Png, ImageFormat::Tiff,
                             ImageFormat::Gif}) {
    std::vector<uint8_t> file;
    ASSERT_EQ(source.SaveToMemory(&file, format), S_OK);
    // Cut at many points and with bytes flipped: each load either gives a
    // picture of the right size or fails cleanly.
    for (size_t cut = 1; cut < file.size(); cut += 1 + file.size() / 40) {
      Image image;
      HRESULT hr = image.LoadFromMemory(file.data(), cut);
      if (SUCCEEDED(hr)) {
        // A decoder may accept a cut file and leave the rest unfilled, so success is allowed as
        // long as the width is right.
        EXPECT_EQ(image.GetWidth(), 64);
      } else {
        EXPECT_TRUE(image.IsNull());
      }
    }
    // Starting at 8 leaves the format's signature alone, so the damage reaches the decoder instead
    // of stopping at format detection.
    for (size_t at = 8; at < file.size(); at += 1 + file.size() / 30) {
      std::vector<uint8_t> bad = file;
      // XOR with a value other than zero changes the byte whatever it held.
      bad[at] ^= 0x5A;
      Image image;
      HRESULT hr = image.LoadFromMemory(bad.data(), bad.size());
      // The width is not checked here, because a flipped header byte can describe a valid picture
      // of another size. Result and picture just have to agree.
      EXPECT_TRUE(SUCCEEDED(hr) ? !image.IsNull() : image.IsNull());
    }
  }
}

// A few bytes declaring a picture of hundreds of megapixels fail before
// anything that large is allocated.
TEST_F(DecoderTest, HeadersDeclaringHugePicturesAreRefused) {
  // A GIF screen of 46480 x 11277 (a fuzzer's find).
  const std::vector<uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x90, 0xb5, 0x0d, 0x2c, 0x0c, 0x0a,
                                    0x0b, 0x2c, 0xa0, 0x0b, 0x06, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x00};
  // A real JPEG whose frame header says 30000 x 30000.
  Image small;
  // A small real file gives valid tables and scan data, so the patched size is the one thing wrong
  // with it.
  ASSERT_TRUE(small.Create(16, 16, 24));
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(small.SaveToMemory(&jpeg, ImageFormat::Jpeg), S_OK);
  // Looks for the baseline frame header, marker FF C0. The bound keeps the patched bytes inside
  // the file.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // After the marker come two length bytes and one precision byte, then height and width, high
      // byte first. 0x75 and 0x30 make 0x7530, which is 30000.
      jpeg[i + 5] = jpeg[i + 7] = 0x75;
      jpeg[i + 6] = jpeg[i + 8] = 0x30;
      break;
    }
  // A BMP header of 20000 x 20000 at 24 bits with no pixels behind it.
  std::vector<uint8_t> bmp(54, 0);
  // Writes the low n bytes of v from the given offset, lowest first: 20000 becomes 20 4E 00 00 in
  // hex.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bmp[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, 54, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  // 20000 x 20000 at three bytes a pixel would need about 1.2 GB.
  put(18, 20000, 4);
  put(22, 20000, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  const std::vector<uint8_t>* files[] = {&gif, &jpeg, &bmp};
  for (const std::vector<uint8_t>* file : files) {
    Image image;
    EXPECT_TRUE(FAILED(image.LoadFromMemory(file->data(), file->size())));
    EXPECT_TRUE(image.IsNull());
  }
}

}  // namespace
