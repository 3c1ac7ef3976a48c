/*
 * Checks JPEG reading and writing, with Pillow as the other party on both sides. A Python script
 * has Pillow write RGB, progressive, grey and CMYK files, and the decoder is tried on those, on
 * cut copies and on copies with altered density bytes. For the encoder, bitmaps made here are
 * saved to out.jpg, which a second script reads and prints as text for the test to parse. JPEG is
 * lossy, so colours are compared within a margin. Code 3 asks for this codec.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "codec_test_util.h"
#include "dib_test_util.h"

using codec_test::Near;
using codec_test::ReadFile;

namespace {

// Pillow stores CMYK inverted (Adobe style): paper white (0, 0, 0, 0)
// reaches us as (255, 255, 255, 255), full black ink as K = 0.
const char kFixtures[] = R"(
import sys
from PIL import Image
d = sys.argv[1]
photo = Image.new("RGB", (64, 48))
photo.putdata([((x * 4) % 256, (y * 5) % 256, (x * y) % 256) for y in range(48) for x in range(64)])
photo.save(d + "/photo.jpg", quality=90)
photo.save(d + "/progressive.jpg", quality=90, progressive=True)
photo.convert("L").save(d + "/grey.jpg", quality=95)
Image.new("CMYK", (16, 16), (0, 0, 0, 0)).save(d + "/cmyk_white.jpg", quality=100)
Image.new("CMYK", (16, 16), (0, 0, 0, 255)).save(d + "/cmyk_black.jpg", quality=100)
Image.new("RGB", (8, 8), (9, 9, 9)).save(d + "/dpi300.jpg", dpi=(300, 300))
Image.new("RGB", (8, 8), (9, 9, 9)).save(d + "/nodpi.jpg")
print("ok")
)";

using JpgCodec = codec_test::FixtureTest<kFixtures>;

// The JFIF density fields of a file rewritten.
std::string WithDensity(std::string jpeg, int unit, int x, int y) {
  // The length 5 keeps the closing zero byte in the search text; a plain literal would stop before
  // it.
  size_t at = jpeg.find(std::string("JFIF\0", 5));
  // Without a JFIF header the result is empty, which then fails to load in the test, and no bytes
  // are patched at a wrong place.
  if (at == std::string::npos) return {};
  at += 7;  // identifier, version
  // The unit byte comes first, then two 16-bit densities with the high byte first: 300 is stored
  // as 1, 44.
  jpeg[at] = static_cast<char>(unit);
  jpeg[at + 1] = static_cast<char>(x >> 8);
  jpeg[at + 2] = static_cast<char>(x);
  jpeg[at + 3] = static_cast<char>(y >> 8);
  jpeg[at + 4] = static_cast<char>(y);
  return jpeg;
}

TEST_F(JpgCodec, DecodesFormatsAndSizes) {
  struct Case {
    const char* file;
    int format;
    uint32_t pixel;  // expected at (0, 0), within 12
  } cases[] = {
      {"photo.jpg", 5, 0xFF000000},  {"progressive.jpg", 5, 0xFF000000}, {"grey.jpg", 4, 0xFF000000},
      {"cmyk_white.jpg", 6, 0xFFFFFFFF}, {"cmyk_black.jpg", 6, 0xFF000000},
  };
  for (const Case& c : cases) {
    const std::string bytes = ReadFile(Path(c.file));
    Loaded l = Load(bytes, 3);
    ASSERT_EQ(1, l.loaded) << c.file;
    EXPECT_GT(l.decoder->GetWidth(), 0) << "size known before decoding";
    std::unique_ptr<CCA_Dib> dib(l.decoder->GetBitmap());
    ASSERT_NE(nullptr, dib) << c.file;
    EXPECT_EQ(c.format, dib->GetFormat()) << c.file;
    // Decoded grey must carry no palette table, because the encoder refuses format 4 when it has
    // one.
    EXPECT_EQ(nullptr, dib->GetPaletteTable());
    EXPECT_LE(Near(c.pixel, dib->GetPixel(0, 0)), 12) << c.file << " " << std::hex << dib->GetPixel(0, 0);
  }
  std::unique_ptr<CCA_Dib> photo = Decode(ReadFile(Path("photo.jpg")));
  ASSERT_NE(nullptr, photo);
  EXPECT_EQ(64, photo->GetWidth());
  EXPECT_EQ(48, photo->GetHeight());
  // Channel order: red grows along x, green along y.
  const uint32_t seen = photo->GetPixel(31, 16);
  EXPECT_NEAR(124, static_cast<int>((seen >> 16) & 0xFF), 16) << std::hex << seen;
  EXPECT_NEAR(80, static_cast<int>((seen >> 8) & 0xFF), 16) << std::hex << seen;
}

TEST_F(JpgCodec, CutOffScanStillDecodesAtFullSize) {
  for (const char* file : {"photo.jpg", "progressive.jpg"}) {
    std::string bytes = ReadFile(Path(file));
    // 60 percent keeps the headers and a part of the compressed data. The bitmap must still have
    // its full size; what fills the lost part is not checked.
    bytes.resize(bytes.size() * 6 / 10);
    std::unique_ptr<CCA_Dib> dib = Decode(bytes, 3);
    ASSERT_NE(nullptr, dib) << file;
    EXPECT_EQ(64, dib->GetWidth());
    EXPECT_EQ(48, dib->GetHeight());
  }
}

TEST_F(JpgCodec, UnreadableStreamsFail) {
  const std::string photo = ReadFile(Path("photo.jpg"));
  // In turn: nothing, a start marker with one more byte, headers cut at 40 bytes, and a start
  // marker followed by bytes that form no marker.
  for (const std::string& bytes : {std::string(), std::string("\xFF\xD8\xFF", 3), photo.substr(0, 40),
                                   std::string("\xFF\xD8") + std::string(500, '\x11')}) {
    Loaded l = Load(bytes, 3);
    EXPECT_EQ(0, l.loaded) << bytes.size();
    // The position is restored in the decoder's destructor, so the decoder has to go before the
    // position is read, while the reader stays alive.
    l.decoder.reset();
    EXPECT_EQ(0, l.reader->GetPosition()) << "position restored";
    EXPECT_EQ(nullptr, Decode(bytes, 3));
  }
}

TEST_F(JpgCodec, Resolution) {
  const std::string base = ReadFile(Path("nodpi.jpg"));
  // Unit 1 is dots per inch and is passed on. Unit 2 is dots per centimetre, multiplied by 2.54
  // and rounded to the nearest: 118 gives 299.72, so 300; 39 gives 99.06, so 99; 79 gives 200.66,
  // so 201. Unit 0 states only an aspect ratio and 3 is undefined, so both give 0 x 0.
  struct Case {
    std::string bytes;
    int x, y;
  } cases[] = {
      {base, 0, 0},
      {ReadFile(Path("dpi300.jpg")), 300, 300},
      {WithDensity(base, 1, 200, 150), 200, 150},
      {WithDensity(base, 2, 118, 118), 300, 300},
      {WithDensity(base, 2, 39, 79), 99, 201},
      {WithDensity(base, 0, 72, 72), 0, 0},
      {WithDensity(base, 3, 72, 72), 0, 0},
  };
  for (const Case& c : cases) {
    Loaded l = Load(c.bytes, 3);
    ASSERT_EQ(1, l.loaded);
    int x = -1, y = -1;
    l.decoder->GetResolution(&x, &y);
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
  }
}

// What Pillow reads from out.jpg: mode, size, progressive flag, density,
// first luminance table entry, and the pixels at (1, 1) and (20, 10).
const char kDescribe[] = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1] + "/out.jpg")
q = im.quantization[0][0]
print(im.mode, im.size[0], im.size[1], int(bool(im.info.get("progressive"))),
      im.info.get("jfif_unit"), im.info.get("jfif_density"), q)
for p in ((1, 1), (20, 10)):
    v = im.getpixel(p)
    print(v if isinstance(v, int) else " ".join(map(str, v)))
)";

TEST_F(JpgCodec, EncoderOutputReadsBackInPillow) {
  struct Case {
    int format;
    bool table;
    const char* mode;
  } cases[] = {{4, false, "L"}, {3, false, "L"}, {5, false, "RGB"}, {6, false, "RGB"}, {7, false, "RGB"}};
  for (const Case& c : cases) {
    auto dib = dib_test::Make(40, 20, c.format);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        // GetBPP() / 8 is the step from pixel to pixel. The gradients reach 39 x 6 = 234 and 19 x
        // 12 = 228, so neither wraps within a byte.
        uint8_t* p = dib->GetScanline(y) + x * (dib->GetBPP() / 8);
        p[0] = static_cast<uint8_t>(x * 6);
        if (dib->GetBPP() >= 24) {
          p[1] = static_cast<uint8_t>(y * 12);
          p[2] = 200;
        }
        // Opaque alpha keeps the colours of format 7 as set; transparent pixels would come out
        // white.
        if (dib->GetBPP() == 32) p[3] = 255;
      }
    int ok = 0;
    const std::string jpeg = Encode(3, dib.get(), &ok);
    ASSERT_EQ(1, ok) << c.format;
    codec_test::WriteFile(Path("out.jpg"), jpeg);
    std::istringstream seen(codec_test::Python(dir_, kDescribe));
    std::string mode, density, first;
    int w = 0, h = 0, progressive = -1, unit = -1, q = 0;
    // The density prints as (1, 1) and is split at its space, so it takes two strings; with one,
    // the table entry q would be read from the wrong place.
    seen >> mode >> w >> h >> progressive >> unit >> density >> first >> q;
    EXPECT_EQ(c.mode, mode) << seen.str();
    EXPECT_EQ(40, w);
    EXPECT_EQ(20, h);
    EXPECT_EQ(0, progressive) << "baseline";
    EXPECT_EQ(0, unit);
    EXPECT_EQ("(1,", density);
    // The standard luminance table starts with 16. Quality 94 scales it by 200 - 2 x 94 = 12
    // percent, and (16 x 12 + 50) / 100 gives 2.
    EXPECT_EQ(2, q) << "quality 94 luminance table";
    // The points must follow the order in which the script prints them: (1, 1), then (20, 10).
    for (int px : {1, 20}) {
      const int py = px == 1 ? 1 : 10;
      int v0 = 0, v1 = 0, v2 = 0;
      // A grey pixel prints one number and an RGB pixel three; reading the wrong count would shift
      // the values of the next point.
      seen >> v0;
      if (mode == "RGB") seen >> v1 >> v2;
      if (mode == "L") {
        EXPECT_NEAR(px * 6, v0, 4) << c.format;
      } else {
        // The bitmap stores blue first, so the constant 200 in byte 2 is Pillow's first value and
        // x * 6 in byte 0 its third.
        EXPECT_NEAR(200, v0, 6) << c.format;
        EXPECT_NEAR(py * 12, v1, 6) << c.format;
        EXPECT_NEAR(px * 6, v2, 6) << c.format;
      }
    }
    // Our own decoder reads it back too.
    std::unique_ptr<CCA_Dib> back = Decode(jpeg);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(40, back->GetWidth());
  }
}

TEST_F(JpgCodec, EncoderRefusesAndFlattens) {
  // Format 4 without a table is accepted in the test above, so it is the table that makes the
  // encoder refuse this one.
  auto tabled = dib_test::Make(4, 4, 4);
  tabled->BuildPalette();
  int ok = 1;
  Encode(3, tabled.get(), &ok);
  EXPECT_EQ(0, ok) << "format 4 with a palette table";
  std::unique_ptr<CCA_Dib> converted(dib_test::Make(4, 4, 5)->CloneConvert(4));
  Encode(3, converted.get(), &ok);
  EXPECT_EQ(0, ok) << "a conversion's grey carries a table";
  for (int format : {1, 2}) {
    // Set to 1 again so that the 0 checked below has to come from this call.
    ok = 1;
    Encode(3, dib_test::Make(4, 4, format).get(), &ok);
    EXPECT_EQ(0, ok) << format;
  }
  Encode(3, nullptr, &ok);
  EXPECT_EQ(0, ok);

  // All-zero pixels would come out black if alpha were ignored, so white shows the blending. The
  // one opaque pixel is in a different 8 x 8 block from (12, 12), which keeps its compression
  // error away from the point checked.
  auto clear = dib_test::Filled(16, 16, 7, 0x00000000);
  clear->SetPixel(0, 0, 0xFF000000);
  const std::string jpeg = Encode(3, clear.get(), &ok);
  ASSERT_EQ(1, ok);
  std::unique_ptr<CCA_Dib> back = Decode(jpeg);
  ASSERT_NE(nullptr, back);
  EXPECT_LE(Near(0xFFFFFFFF, back->GetPixel(12, 12)), 3) << "transparent pixels come out white";
}

TEST_F(JpgCodec, FailedWriteFails) {
  // A writer that refuses everything.
  struct Refusing : ICA_StreamWriter {
    int GetSize() override { return 0; }
    int GetPosition() override { return 0; }
    bool SetPosition(int) override { return false; }
    // The encoder has to turn this false into a result of 0; otherwise a caller would take an
    // unwritten file for a finished one.
    bool WriteBlock(const void*, int) override { return false; }
  } refusing;
  auto dib = dib_test::Filled(64, 64, 5, 0xFF808080);
  // The encoder is made directly because the Encode helper takes no writer to pass on.
  std::unique_ptr<ICA_ImageEncoder> encoder(Module()->CreateImageEncoder(3));
  EXPECT_EQ(0, encoder->Encode(dib.get(), &refusing));
}

}  // namespace
