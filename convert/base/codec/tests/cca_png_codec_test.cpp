/*
 * Checks PNG decoding and encoding from both sides. For decoding, an embedded Python script writes
 * small pictures with known chunks, and the tests load them under type code 6 and compare format,
 * pixels, palette entries and resolution. For encoding, a bitmap is built in memory and encoded,
 * and the bytes go to out.png, where a second script reports the header fields and one pixel as
 * Pillow sees them. Most encoder cases then go back through the decoder too. The expected values
 * come straight from the numbers in the fixture script, so script and tables must change together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "codec_test_util.h"
#include "dib_test_util.h"

using codec_test::ReadFile;
using dib_test::Bit;

namespace {

// PNG files of every colour type and depth the decoder chooses between,
// written chunk by chunk so that tRNS and pHYs are exactly as wanted.
const char kFixtures[] = R"(
import struct, sys, zlib
from PIL import Image
d = sys.argv[1]

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

def png(name, w, h, ctype, depth, rows, extra=b"", before=b""):
    head = chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, 0))
    data = b"".join(b"\0" + r for r in rows)
    out = b"\x89PNG\r\n\x1a\n" + head + before + extra + chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b"")
    open(d + "/" + name, "wb").write(out)

def pack(values, depth):
    bits = "".join(format(v, "0%db" % depth) for v in values)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))

# 1-bit grey: a black pixel (0) at x = 2, white elsewhere
png("grey1.png", 10, 1, 0, 1, [pack([1, 1, 0] + [1] * 7, 1)])
# 4-bit grey ramp 0..15
png("grey4.png", 16, 1, 0, 4, [pack(range(16), 4)])
# 4-bit grey with value 3 transparent
png("grey4trns.png", 16, 1, 0, 4, [pack(range(16), 4)], chunk(b"tRNS", struct.pack(">H", 3)))
# 16-bit grey with tRNS
png("grey16trns.png", 2, 1, 0, 16, [struct.pack(">HH", 0x1234, 0xffff)], chunk(b"tRNS", struct.pack(">H", 0x1234)))
# 16-bit grey without
png("grey16.png", 2, 1, 0, 16, [struct.pack(">HH", 0x8000, 0xffff)])
# palette of 5 with 3 alpha entries, 8-bit indexes
plte = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60]))
png("palette8.png", 5, 1, 3, 8, [bytes([0, 1, 2, 3, 4])], chunk(b"tRNS", bytes([0, 128, 200])), plte)
png("palette2.png", 5, 1, 3, 2, [pack([0, 1, 2, 3, 0], 2)], b"", plte)
png("palette1.png", 5, 1, 3, 1, [pack([0, 1, 1, 0, 1], 1)], b"", plte)
# RGB with and without tRNS
png("rgb.png", 2, 1, 2, 8, [bytes([10, 20, 30, 40, 50, 60])])
png("rgbtrns.png", 2, 1, 2, 8, [bytes([10, 20, 30, 40, 50, 60])], chunk(b"tRNS", struct.pack(">HHH", 10, 20, 30)))
png("rgb16.png", 1, 1, 2, 16, [struct.pack(">HHH", 0x1000, 0x2000, 0x3000)])
png("grey_alpha.png", 1, 1, 4, 8, [bytes([90, 100])])
png("rgba.png", 1, 1, 6, 8, [bytes([1, 2, 3, 4])])
# resolution: 3780 pixels per metre, and a pHYs without unit
png("dpi96.png", 1, 1, 0, 8, [b"\0"], chunk(b"pHYs", struct.pack(">IIB", 3780, 11811, 1)))
png("aspect.png", 1, 1, 0, 8, [b"\0"], chunk(b"pHYs", struct.pack(">IIB", 3780, 3780, 0)))
# interlaced, through Pillow
photo = Image.new("RGB", (33, 17))
photo.putdata([(x * 7 % 256, y * 13 % 256, 77) for y in range(17) for x in range(33)])
photo.save(d + "/interlaced.png", interlace=1)
print("ok")
)";

using PngCodec = codec_test::FixtureTest<kFixtures>;

// The rows show the rule for choosing a format. Grey and palette files give format 4, or 2 for a
// 1-bit palette, while colour without transparency gives 6. An alpha channel gives 7, and so does
// a tRNS key on RGB or 16-bit grey. A tRNS key on 4-bit grey stays in format 4, because the
// palette entry can hold the alpha.
TEST_F(PngCodec, ColourTypesChooseTheFormat) {
  struct Case {
    const char* file;
    int format;
    int x;
    // Laid out as 0xAARRGGBB. For grey_alpha.png, grey 90 is 0x5A and alpha 100 is 0x64, which
    // gives 0x645A5A5A. 16-bit samples keep their high byte, so 0x1234 becomes 0x12. In
    // palette8.png index 1 is green with tRNS value 128, hence 0x8000FF00.
    uint32_t pixel;
  } cases[] = {
      {"grey4.png", 4, 1, 0xFF111111},    {"grey4.png", 4, 15, 0xFFFFFFFF},  {"grey4trns.png", 4, 3, 0},
      {"grey4trns.png", 4, 4, 0xFF444444}, {"grey16trns.png", 7, 0, 0x00121212}, {"grey16trns.png", 7, 1, 0xFFFFFFFF},
      {"grey16.png", 4, 0, 0xFF808080},   {"palette8.png", 4, 1, 0x8000FF00}, {"palette8.png", 4, 2, 0xC80000FF},
      {"palette8.png", 4, 3, 0xFF0A141E}, {"palette8.png", 4, 4, 0xFF28323C}, {"palette2.png", 4, 3, 0xFF0A141E},
      {"palette1.png", 2, 1, 0xFF00FF00}, {"rgb.png", 6, 1, 0xFF28323C},     {"rgbtrns.png", 7, 0, 0x000A141E},
      {"rgbtrns.png", 7, 1, 0xFF28323C},  {"rgb16.png", 6, 0, 0xFF102030},   {"grey_alpha.png", 7, 0, 0x645A5A5A},
      {"rgba.png", 7, 0, 0x04010203},
  };
  for (const Case& c : cases) {
    Loaded l = Load(ReadFile(Path(c.file)), 6);
    ASSERT_EQ(1, l.loaded) << c.file;
    // The size comes with GetBitmap, not with loading, so a caller must decode before asking for
    // it. The TIFF decoder differs here.
    EXPECT_EQ(0, l.decoder->GetWidth()) << "size unknown before decoding";
    EXPECT_EQ(0, l.decoder->GetHeight());
    // GetBitmap hands the bitmap to the caller, who has to delete it.
    std::unique_ptr<CCA_Dib> dib(l.decoder->GetBitmap());
    ASSERT_NE(nullptr, dib) << c.file;
    EXPECT_EQ(dib->GetWidth(), l.decoder->GetWidth());
    EXPECT_EQ(1, l.decoder->GetHeight());
    EXPECT_EQ(c.format, dib->GetFormat()) << c.file;
    EXPECT_EQ(c.pixel, dib->GetPixel(c.x, 0)) << c.file << " x " << c.x << " " << std::hex << dib->GetPixel(c.x, 0);
    // The decoder gives its bitmap away on the first call and has none left for a second one.
    EXPECT_EQ(nullptr, l.decoder->GetBitmap()) << "once only";
  }
}

TEST_F(PngCodec, GreyPalettes) {
  std::unique_ptr<CCA_Dib> one = Decode(ReadFile(Path("grey1.png")));
  ASSERT_NE(nullptr, one);
  EXPECT_EQ(2, one->GetFormat());
  // 1-bit grey turns its meaning round: entry 0 is white and entry 1 black. The PNG sample 0 at x
  // = 2 therefore has to arrive as a set bit, and the samples of 1 as clear bits.
  EXPECT_EQ(0xFFFFFFFFu, one->GetPaletteEntry(0));
  EXPECT_EQ(0xFF000000u, one->GetPaletteEntry(1));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(x == 2 ? 1 : 0, Bit(*one, x, 0)) << "set bits are the black pixels";

  std::unique_ptr<CCA_Dib> four = Decode(ReadFile(Path("grey4.png")));
  ASSERT_NE(nullptr, four);
  // Multiplying by 17 spreads 0..15 over 0..255, and 0x010101 copies the level into the three
  // colour bytes. Value 3 gives 51, or 0xFF333333, and 15 gives 255.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(0xFF000000u + i * 17 * 0x010101u, four->GetPaletteEntry(i)) << i;
  // 4-bit data cannot reach index 16, so this entry still holds the default grey of its own index,
  // 0x10.
  EXPECT_EQ(0xFF101010u, four->GetPaletteEntry(16)) << "the rest keeps the ramp";

  std::unique_ptr<CCA_Dib> palette = Decode(ReadFile(Path("palette8.png")));
  // An alpha of 0 from tRNS leaves the red of the PLTE entry in place.
  EXPECT_EQ(0x00FF0000u, palette->GetPaletteEntry(0));
  EXPECT_EQ(0xFF050505u, palette->GetPaletteEntry(5)) << "beyond PLTE: the default";
}

TEST_F(PngCodec, InterlacedAndTruncatedFiles) {
  const std::string interlaced = ReadFile(Path("interlaced.png"));
  std::unique_ptr<CCA_Dib> dib = Decode(interlaced);
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(33, dib->GetWidth());
  EXPECT_EQ(17, dib->GetHeight());
  // Repeats the fixture's formula for x = 20, y = 9: red 140, green 117, blue 77, so 0xFF8C754D.
  // The shifts bind tighter than the ORs, so no further brackets are needed.
  EXPECT_EQ(0xFF000000u | (20 * 7 % 256) << 16 | (9 * 13 % 256) << 8 | 77, dib->GetPixel(20, 9));

  struct Case {
    // A PNG ends with the 12-byte IEND chunk: length, type and CRC of 4 bytes each. Losing up to 4
    // bytes costs just the CRC and still decodes. From 5 bytes on the type itself is damaged, and
    // the whole picture is refused rather than returned in part.
    size_t cut;  // bytes removed from the end
    bool decodes;
  } cases[] = {{0, true}, {1, true}, {4, true}, {5, false}, {12, false}, {40, false}};
  for (const Case& c : cases) {
    const std::string bytes = interlaced.substr(0, interlaced.size() - c.cut);
    EXPECT_EQ(c.decodes, Decode(bytes) != nullptr) << "cut " << c.cut;
  }
  // The inputs are an empty stream, a bare signature, a file cut after the width field (8 bytes of
  // signature, 8 of chunk header, 4 of width), and a complete file whose signature has one wrong
  // letter. Loading itself has to report each of them.
  for (const std::string& bad : {std::string(), std::string("\x89PNG\r\n\x1a\n"), interlaced.substr(0, 20),
                                 std::string("\x89PNX\r\n\x1a\n") + interlaced.substr(8)}) {
    Loaded l = Load(bad, 6);
    EXPECT_EQ(0, l.loaded) << bad.size();
    // Reached only when the expectation above has failed. It then checks that such a decoder at
    // least yields no bitmap.
    if (l.loaded) {
      EXPECT_EQ(nullptr, std::unique_ptr<CCA_Dib>(l.decoder->GetBitmap()));
    }
  }
}

// pHYs counts pixels per metre, so 3780 * 0.0254 = 96.01 gives 96. 11811 * 0.0254 = 299.9994 has
// to be rounded to reach 300, as truncating would give 299. A pHYs chunk without a unit and a file
// without the chunk both report 0.
TEST_F(PngCodec, Resolution) {
  struct Case {
    const char* file;
    int x, y;
  } cases[] = {{"dpi96.png", 96, 300}, {"aspect.png", 0, 0}, {"rgb.png", 0, 0}};
  for (const Case& c : cases) {
    Loaded l = Load(ReadFile(Path(c.file)), 6);
    ASSERT_EQ(1, l.loaded);
    // Starting from -1 shows that GetResolution really writes the zeros instead of leaving its
    // arguments alone.
    int x = -1, y = -1;
    l.decoder->GetResolution(&x, &y);
    EXPECT_EQ(c.x, x) << c.file;
    EXPECT_EQ(c.y, y) << c.file;
  }
}

// What Pillow and the raw header say about out.png: colour type and depth
// from IHDR, palette size, bKGD, the tRNS length, and the pixel at (1, 0) as RGBA.
const char kDescribe[] = R"(
import sys
from PIL import Image
path = sys.argv[1] + "/out.png"
raw = open(path, "rb").read()
im = Image.open(path)
im.load()
pal = im.getpalette()
at = raw.find(b"tRNS")
trns = int.from_bytes(raw[at - 4:at], "big") if at > 0 else "-"
bkgd = "yes" if b"bKGD" in raw else "no"
print(raw[25], raw[24], len(pal) // 3 if pal else 0, bkgd, trns, " ".join(map(str, im.convert("RGBA").getpixel((1, 0)))))
)";

struct PillowView {
  // Depth and colour type are bytes 24 and 25 of the file: 8 bytes of signature, 8 of chunk
  // header, then 4 each for width and height. The palette size is 0 if Pillow reports no palette.
  int colourType = -1, depth = -1, paletteSize = -1;
  // trns is text because it holds either the length of the tRNS chunk in bytes or "-" when there
  // is none.
  std::string bkgd, trns, rgba;
};

// Writes png to out.png and reads what kDescribe says of it.
PillowView Describe(const std::string& dir, const std::string& png) {
  // kDescribe builds the same file name from its directory argument, so the two have to agree.
  codec_test::WriteFile(dir + "/out.png", png);
  std::istringstream seen(codec_test::Python(dir, kDescribe));
  PillowView view;
  std::string part;
  // Extraction follows the order of the print call in kDescribe. The four numbers left over are
  // the pixel, joined again with single spaces to match the tables.
  seen >> view.colourType >> view.depth >> view.paletteSize >> view.bkgd >> view.trns;
  while (seen >> part) view.rgba += (view.rgba.empty() ? "" : " ") + part;
  return view;
}

// Covers how the encoder picks a colour type: 1-bit masks and 8-bit masks (formats 1 and 3) become
// grey, formats 2 and 4 become palette files, and opaque colour bitmaps are reduced to a palette.
// One pixel of alpha 128 is enough to turn a format 7 bitmap into RGBA, colour type 6.
TEST_F(PngCodec, EncoderOutputReadsBackInPillow) {
  struct Case {
    int format;
    uint32_t pixel;  // set at (1, 0) on a bitmap cleared to 0xFF204060 (grey for 1/8 bit)
    int colourType, depth, paletteSize;
    std::string trns;
    std::string rgba;  // as Pillow reads (1, 0)
  } cases[] = {
      {1, 0xFFFFFFFF, 0, 1, 0, "-", "255 255 255 255"},
      {2, 0xFFFFFFFF, 3, 1, 2, "-", "255 255 255 255"},
      {3, 0x80000000, 0, 8, 0, "-", "128 128 128 255"},
      {4, 0xFF909090, 3, 8, 256, "-", "144 144 144 255"},
      // Reduced colour images carry all 256 entries; the unused ones are 0,
      // so tRNS covers them.
      {5, 0xFF102030, 3, 8, 256, "256", "16 32 48 255"},
      {6, 0xFF102030, 3, 8, 256, "256", "16 32 48 255"},
      {7, 0xFF102030, 3, 8, 256, "256", "16 32 48 255"},
      {7, 0x80102030, 6, 8, 0, "-", "16 32 48 128"},
  };
  for (const Case& c : cases) {
    auto dib = dib_test::Make(3, 2, c.format);
    // Formats up to 4 start black and the colour formats start from 0xFF204060, so the pixel at
    // (1, 0) differs from its surroundings.
    dib->Clear(c.format <= 4 ? 0xFF000000 : 0xFF204060);
    // The mask formats are written through their scanlines. The leftmost pixel is the highest bit,
    // so 0x40 sets x = 1. For format 3 the level sits in the top byte of the table value:
    // 0x80000000 >> 24 is 128.
    if (c.format == 1)
      dib->GetScanline(0)[0] = 0x40;
    else if (c.format == 3)
      dib->GetScanline(0)[1] = static_cast<uint8_t>(c.pixel >> 24);
    else
      dib->SetPixel(1, 0, c.pixel);
    int ok = 0;
    const std::string png = Encode(6, dib.get(), &ok);
    ASSERT_EQ(1, ok) << c.format;
    const PillowView seen = Describe(dir_, png);
    EXPECT_EQ(c.colourType, seen.colourType) << "format " << c.format;
    EXPECT_EQ(c.depth, seen.depth) << c.format;
    // The palette size counts for colour type 3 only; the zeros in the other rows are not
    // compared.
    if (c.colourType == 3) {
      EXPECT_EQ(c.paletteSize, seen.paletteSize) << c.format;
    }
    EXPECT_EQ("yes", seen.bkgd);
    EXPECT_EQ(c.trns, seen.trns) << c.format;
    EXPECT_EQ(c.rgba, seen.rgba) << c.format;
    // And back through our decoder.
    std::unique_ptr<CCA_Dib> back = Decode(png);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(3, back->GetWidth());
  }
}

TEST_F(PngCodec, EncoderWritesPaletteAlpha) {
  auto dib = dib_test::Make(4, 1, 4);
  dib->SetPaletteEntry(2, 0x00FF0000);
  // Index 2 goes to x = 1, the pixel that kDescribe reads.
  dib->GetScanline(0)[1] = 2;
  const std::string png = Encode(6, dib.get());
  const PillowView seen = Describe(dir_, png);
  EXPECT_EQ(3, seen.colourType);
  // tRNS may be shorter than the palette, and entries past its end count as opaque. It can stop
  // after the last entry that is not opaque, here entry 2, which makes 3 bytes.
  EXPECT_EQ("3", seen.trns) << "alpha of entries 0..2";
  EXPECT_EQ("255 0 0 0", seen.rgba);
  std::unique_ptr<CCA_Dib> back = Decode(png);
  EXPECT_EQ(0x00FF0000u, back->GetPixel(1, 0));
}

TEST_F(PngCodec, PhotoBecomesAPalettePng) {
  auto photo = dib_test::Make(64, 64, 5);
  // 64 * 64 = 4096 different colours, far more than a palette holds, so the encoder has to merge
  // some.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) photo->SetPixel(x, y, 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 99);
  const std::string png = Encode(6, photo.get());
  // 33 bytes are the signature (8) plus a whole IHDR chunk (25), so reading png[25] below stays in
  // range.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(3, png[25]) << "colour type";
  std::unique_ptr<CCA_Dib> back = Decode(png);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(4, back->GetFormat());
  // The original pixel is 0xFFA05063. Reduction may shift it, so it is compared with a tolerance.
  EXPECT_LE(codec_test::Near(photo->GetPixel(40, 20), back->GetPixel(40, 20)), 24);
}

}  // namespace
