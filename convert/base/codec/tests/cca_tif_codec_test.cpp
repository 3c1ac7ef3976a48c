/*
 * Checks TIFF decoding and encoding under type code 7. A Python script makes the input files,
 * partly with Pillow and partly by writing the tags itself, and the decoding tests compare bitmap
 * format, palette, pixels, orientation and resolution with the values in that script. Streams that
 * cannot be read must yield no bitmap and leave the reader at its start. The encoder test writes
 * out.tif, reads the tags back as tiffinfo text through TiffInfo and Field, and decodes formats up
 * to 5 again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "codec_test_util.h"
#include "dib_test_util.h"

using codec_test::ReadFile;
using dib_test::Bit;

namespace {

// Fixtures: Pillow for ordinary files, a few lines of struct for the tag
// sets Pillow will not write, tiffset for orientations and photometric,
// tiffcp for a tiled copy.
const char kFixtures[] = R"(
import struct, subprocess, sys
from PIL import Image
d = sys.argv[1]

def tiff(name, w, h, bps, spp, photometric, data, extra=()):
    # Little-endian, one strip, uncompressed; extra = (tag, type, count, values)
    tags = [(256, 4, 1, [w]), (257, 4, 1, [h]), (258, 3, 1, [bps]), (259, 3, 1, [1]), (262, 3, 1, [photometric]),
            (273, 4, 1, [0]), (277, 3, 1, [spp]), (278, 4, 1, [h]), (279, 4, 1, [len(data)])] + list(extra)
    tags.sort()
    fmt = {3: "H", 4: "I", 5: "II"}
    size = {3: 2, 4: 4, 5: 8}
    ifd_at = 8
    ifd_len = 2 + 12 * len(tags) + 4
    blob_at = ifd_at + ifd_len
    blobs = b""
    entries = b""
    for tag, kind, count, values in tags:
        raw = b"".join(struct.pack("<" + fmt[kind], *(v if isinstance(v, tuple) else (v,))) for v in values)
        if len(raw) <= 4:
            entries += struct.pack("<HHI", tag, kind, count) + raw.ljust(4, b"\0")
        else:
            entries += struct.pack("<HHII", tag, kind, count, blob_at + len(blobs))
            blobs += raw
    data_at = blob_at + len(blobs)
    entries = entries.replace(struct.pack("<HHII", 273, 4, 1, 0), struct.pack("<HHII", 273, 4, 1, data_at))
    out = b"II*\0" + struct.pack("<I", ifd_at) + struct.pack("<H", len(tags)) + entries + b"\0\0\0\0" + blobs + data
    open(d + "/" + name, "wb").write(out)

colours = [(200, 10, 10), (10, 200, 10), (10, 10, 200), (250, 250, 0)]
cmap16 = [c[0] * 257 for c in colours] + [0] * 252 + [c[1] * 257 for c in colours] + [0] * 252 + \
         [c[2] * 257 for c in colours] + [0] * 252
cmap8 = [v // 257 for v in cmap16]
tiff("palette16.tif", 4, 1, 8, 1, 3, bytes([0, 1, 2, 3]), [(320, 3, 768, cmap16)])
tiff("palette8.tif", 4, 1, 8, 1, 3, bytes([0, 1, 2, 3]), [(320, 3, 768, cmap8)])
tiff("noresunit.tif", 2, 1, 8, 1, 1, bytes([0, 255]), [(282, 5, 1, [(300, 1)]), (283, 5, 1, [(300, 1)])])
tiff("percm.tif", 2, 1, 8, 1, 1, bytes([0, 255]),
     [(282, 5, 1, [(11811, 100)]), (283, 5, 1, [(11811, 100)]), (296, 3, 1, [3])])
tiff("grey16.tif", 2, 1, 16, 1, 1, struct.pack("<HH", 0x8000, 0xffff))
tiff("inverted8.tif", 2, 1, 8, 1, 0, bytes([0, 200]))

fax = Image.new("1", (16, 4), 0)
fax.paste(1, (2, 1, 6, 2))
fax.save(d + "/fax.tif", compression="group4")
fax.save(d + "/faxwhite.tif", compression="group4")
subprocess.check_call(["tiffset", "-s", "262", "0", d + "/faxwhite.tif"])

grey = Image.new("L", (3, 2))
grey.putdata([10, 20, 30, 40, 50, 60])
rgb = Image.new("RGB", (3, 2))
rgb.putdata([(10, 0, 0), (20, 0, 0), (30, 0, 0), (40, 0, 0), (50, 0, 0), (60, 0, 0)])
bits = Image.new("1", (3, 2), 0)
bits.putpixel((0, 0), 1)
for o in range(1, 9):
    for name, im in (("grey", grey), ("rgb", rgb), ("bits", bits)):
        path = "%s/%s_o%d.tif" % (d, name, o)
        im.save(path)
        subprocess.check_call(["tiffset", "-s", "274", str(o), path])
Image.new("RGBA", (2, 2), (1, 2, 3, 100)).save(d + "/rgba.tif")
Image.new("L", (40, 40), 77).save(d + "/dpi300.tif", dpi=(300, 300))
subprocess.check_call(["tiffcp", "-t", "-w", "16", "-l", "16", d + "/dpi300.tif", d + "/tiled.tif"])
print("ok")
)";

using TifCodec = codec_test::FixtureTest<kFixtures>;

// Both files are saved from the same picture, and the script sets tag 262 to 0 in the second. The
// stored bits are therefore expected to be equal, and the difference has to show in the palette,
// whose two entries change places.
TEST_F(TifCodec, BilevelPhotometric) {
  struct Case {
    const char* file;
    uint32_t entry0, entry1;
  } cases[] = {{"fax.tif", 0xFF000000, 0xFFFFFFFF}, {"faxwhite.tif", 0xFFFFFFFF, 0xFF000000}};
  for (const Case& c : cases) {
    Loaded l = Load(ReadFile(Path(c.file)), 7);
    ASSERT_EQ(1, l.loaded) << c.file;
    // Unlike the PNG decoder, this one already reports its size after loading.
    EXPECT_EQ(16, l.decoder->GetWidth()) << "size known before decoding";
    EXPECT_EQ(4, l.decoder->GetHeight());
    std::unique_ptr<CCA_Dib> dib(l.decoder->GetBitmap());
    ASSERT_NE(nullptr, dib) << c.file;
    EXPECT_EQ(2, dib->GetFormat());
    EXPECT_EQ(c.entry0, dib->GetPaletteEntry(0)) << c.file;
    EXPECT_EQ(c.entry1, dib->GetPaletteEntry(1)) << c.file;
    // The script pastes ones over x = 2..5 in row 1, so (3, 1) lies inside the bar and (0, 0)
    // outside it.
    EXPECT_EQ(1, Bit(*dib, 3, 1));
    EXPECT_EQ(0, Bit(*dib, 0, 0));
  }
  // The fax: 0 bits show white.
  std::unique_ptr<CCA_Dib> fax = Decode(ReadFile(Path("faxwhite.tif")));
  // GetPixel goes through the palette: the clear bit at (0, 0) picks entry 0, white, and the set
  // bit at (3, 1) picks entry 1, black.
  EXPECT_EQ(0xFFFFFFFFu, fax->GetPixel(0, 0));
  EXPECT_EQ(0xFF000000u, fax->GetPixel(3, 1));
}

// ColorMap values are 16 bits wide, so 200 is stored as 200 * 257 = 51400 in palette16.tif.
// palette8.tif holds the plain 200, whose high byte is 0. Taking the high byte in both cases would
// turn the second palette black, so the decoder has to tell the two apart.
TEST_F(TifCodec, EightBitPalettesAndGrey) {
  std::unique_ptr<CCA_Dib> wide = Decode(ReadFile(Path("palette16.tif")));
  std::unique_ptr<CCA_Dib> narrow = Decode(ReadFile(Path("palette8.tif")));
  ASSERT_NE(nullptr, wide);
  ASSERT_NE(nullptr, narrow);
  EXPECT_EQ(4, wide->GetFormat());
  // The first four map entries as 0xAARRGGBB, for example (200, 10, 10) as 0xFFC80A0A. Pixel x has
  // index x.
  const uint32_t expect[4] = {0xFFC80A0A, 0xFF0AC80A, 0xFF0A0AC8, 0xFFFAFA00};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(expect[x], wide->GetPixel(x, 0)) << x;
    EXPECT_EQ(expect[x], narrow->GetPixel(x, 0)) << "an 8-bit ColorMap shows the same colours";
  }
  std::unique_ptr<CCA_Dib> inverted = Decode(ReadFile(Path("inverted8.tif")));
  ASSERT_NE(nullptr, inverted);
  EXPECT_EQ(0xFFFFFFFFu, inverted->GetPixel(0, 0)) << "min-is-white";
  // With min-is-white a sample counts down from white: 255 - 200 = 55, which is 0x37.
  EXPECT_EQ(0xFF373737u, inverted->GetPixel(1, 0));
}

// Bitmap format depends on more than the colours. An 8-bit grey file in strips keeps format 4, but
// the tiled copy of a grey picture and 16-bit grey both arrive as format 6, and a file with alpha
// as format 7.
TEST_F(TifCodec, OtherImagesGoThroughRgba) {
  struct Case {
    const char* file;
    int format, width;
    uint32_t pixel;
  } cases[] = {
      {"grey16.tif", 6, 2, 0xFF808080}, {"rgba.tif", 7, 2, 0x64010203}, {"grey_o1.tif", 4, 3, 0xFF0A0A0A}, {"tiled.tif", 6, 40, 0xFF4D4D4D},
      {"rgb_o1.tif", 6, 3, 0xFF0A0000},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CCA_Dib> dib = Decode(ReadFile(Path(c.file)));
    ASSERT_NE(nullptr, dib) << c.file;
    EXPECT_EQ(c.format, dib->GetFormat()) << c.file;
    EXPECT_EQ(c.width, dib->GetWidth()) << c.file;
    // The check allows a small difference. Expected values follow from the script: grey 77 is
    // 0x4D, and alpha 100 is 0x64.
    EXPECT_LE(codec_test::Near(c.pixel, dib->GetPixel(0, 0)), 2) << c.file << std::hex << " " << dib->GetPixel(0, 0);
  }
}

// A 3 x 2 picture is used because its sides differ, so a mix-up of width and height shows. The
// three kinds of pixel, 8-bit, colour and 1-bit, are each tried with all eight orientations.
TEST_F(TifCodec, OrientationOnEveryPath) {
  // Where stored pixel (x, y) of a W x H image is shown.
  auto shown = [](int o, int x, int y, int w, int h, int* sx, int* sy) {
    // w and h are the stored sizes. From 5 on, x and y change places, so sx runs over h and sy
    // over w. With orientation 6 and a 3 x 2 image, stored (0, 0) is shown at (1, 0) and stored
    // (2, 1) at (0, 2).
    switch (o) {
      case 2: *sx = w - 1 - x, *sy = y; break;
      case 3: *sx = w - 1 - x, *sy = h - 1 - y; break;
      case 4: *sx = x, *sy = h - 1 - y; break;
      case 5: *sx = y, *sy = x; break;
      case 6: *sx = h - 1 - y, *sy = x; break;
      case 7: *sx = h - 1 - y, *sy = w - 1 - x; break;
      case 8: *sx = y, *sy = w - 1 - x; break;
      default: *sx = x, *sy = y; break;
    }
  };
  for (const char* kind : {"grey", "rgb", "bits"}) {
    for (int o = 1; o <= 8; ++o) {
      const std::string file = std::string(kind) + "_o" + std::to_string(o) + ".tif";
      std::unique_ptr<CCA_Dib> dib = Decode(ReadFile(Path(file)));
      ASSERT_NE(nullptr, dib) << file;
      // Orientations 5 to 8 include a quarter turn, so the decoded bitmap is 2 wide and 3 high.
      const bool turned = o >= 5;
      EXPECT_EQ(turned ? 2 : 3, dib->GetWidth()) << file;
      EXPECT_EQ(turned ? 3 : 2, dib->GetHeight()) << file;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
          int sx, sy;
          shown(o, x, y, 3, 2, &sx, &sy);
          const uint32_t pixel = dib->GetPixel(sx, sy);
          if (std::string(kind) == "bits") {
            // The script sets a single pixel, stored (0, 0), so this follows one white dot through
            // the eight orientations.
            EXPECT_EQ(x == 0 && y == 0 ? 0xFFFFFFFFu : 0xFF000000u, pixel) << file << " " << x << "," << y;
          } else {
            // The script fills the pixels row by row with 10, 20, up to 60, so each stored
            // position has its own value: (2, 1) gives 10 * (3 + 2 + 1) = 60.
            const uint32_t value = 10 * (y * 3 + x + 1);
            // Grey repeats the value in the three channels, while the colour files carry it in red
            // alone.
            const uint32_t expect = std::string(kind) == "grey" ? 0xFF000000u + value * 0x010101u : 0xFF000000u | value << 16;
            EXPECT_EQ(expect, pixel) << file << " " << x << "," << y;
          }
        }
    }
  }
}

// percm.tif stores 11811/100 = 118.11 pixels per centimetre, and 118.11 * 2.54 = 299.9994 is
// rounded to 300. noresunit.tif has both resolution tags at 300 but no unit tag; the decoder must
// report 0 and not assume inches.
TEST_F(TifCodec, Resolution) {
  struct Case {
    const char* file;
    int x, y;
  } cases[] = {{"dpi300.tif", 300, 300}, {"noresunit.tif", 0, 0}, {"percm.tif", 300, 300}};
  for (const Case& c : cases) {
    Loaded l = Load(ReadFile(Path(c.file)), 7);
    ASSERT_EQ(1, l.loaded) << c.file;
    int x = -1, y = -1;
    l.decoder->GetResolution(&x, &y);
    EXPECT_EQ(c.x, x) << c.file;
    EXPECT_EQ(c.y, y) << c.file;
  }
}

TEST_F(TifCodec, UnreadableStreamsFail) {
  const std::string good = ReadFile(Path("palette8.tif"));
  // The explicit lengths keep the zero bytes inside the strings. The cases are an empty stream, a
  // header without a directory offset, a directory cut in its second entry (8 bytes of header, 2
  // of count, then 20 of entries), and a big-endian file whose directory at offset 8 has no
  // entries.
  for (const std::string& bad : {std::string(), std::string("II*\0", 4), good.substr(0, 30),
                                 std::string("MM\0*\0\0\0\x08\0\0", 10)}) {
    Loaded l = Load(bad, 7);
    // Loading may fail or succeed for these; the test just demands that no bitmap comes out.
    std::unique_ptr<CCA_Dib> dib(l.loaded ? l.decoder->GetBitmap() : nullptr);
    EXPECT_EQ(nullptr, dib) << bad.size();
    // The decoder goes first while the reader lives on in l, so the position is checked after the
    // decoder has finished with the stream.
    l.decoder.reset();
    EXPECT_EQ(0, l.reader->GetPosition());
  }
}

// tiffinfo's account of out.tif, one "key: value" per line.
std::string TiffInfo(const std::string& path) { return codec_test::Run("tiffinfo " + path + " 2>&1"); }

// Returns the rest of the line after the first "key: ", or "(none)" when the key does not occur,
// which lets a test also ask for a missing tag. On a last line without a line break, find returns
// npos and substr runs to the end of the text.
std::string Field(const std::string& info, const std::string& key) {
  size_t at = info.find(key + ": ");
  if (at == std::string::npos) return "(none)";
  at += key.size() + 2;
  return info.substr(at, info.find('\n', at) - at);
}

// The depth decides the compression: 1-bit bitmaps use Group 4, 8-bit ones LZW with a colour map,
// and colour ones JPEG. For format 2 the order of the palette entries selects the photometric tag,
// so the stored bits need not be inverted.
TEST_F(TifCodec, EncoderPhotometricAndCompressionByDepth) {
  struct Case {
    int format;
    uint32_t entry0, entry1;  // palette for the 1-bit formats (0: default)
    const char* photometric;
    const char* compression;
    const char* samples;
  } cases[] = {
      {2, 0xFF000000, 0xFFFFFFFF, "min-is-black", "CCITT Group 4", "1"},
      {2, 0xFFFFFFFF, 0xFF000000, "min-is-white", "CCITT Group 4", "1"},
      {1, 0, 0, "min-is-black", "CCITT Group 4", "1"},
      {4, 0, 0, "palette color (RGB from colormap)", "LZW", "1"},
      {3, 0, 0, "palette color (RGB from colormap)", "LZW", "1"},
      {5, 0, 0, "RGB color", "JPEG", "3"},
      {6, 0, 0, "RGB color", "JPEG", "4"},
      {7, 0, 0, "RGB color", "JPEG", "4"},
  };
  for (const Case& c : cases) {
    auto dib = dib_test::Make(300, 500, c.format);
    if (c.entry0 || c.entry1) {
      dib->SetPaletteEntry(0, c.entry0);
      dib->SetPaletteEntry(1, c.entry1);
    }
    // Up to 8 bits the bytes vary with column and row; byte 1 of row 250 is (37 + 2750) mod 256 =
    // 227. Deeper formats get steps of 40 equal bytes, the same in each row.
    for (int y = 0; y < 500; ++y)
      for (uint32_t i = 0; i < dib->GetPitch(); ++i) dib->GetScanline(y)[i] = static_cast<uint8_t>(dib->GetBPP() <= 8 ? i * 37 + y * 11 : (i / 40) * 90);
    int ok = 0;
    const std::string tif = Encode(7, dib.get(), &ok);
    ASSERT_EQ(1, ok) << c.format;
    codec_test::WriteFile(Path("out.tif"), tif);
    const std::string info = TiffInfo(Path("out.tif"));
    EXPECT_EQ(c.photometric, Field(info, "Photometric Interpretation")) << c.format << "\n" << info;
    EXPECT_EQ(c.compression, Field(info, "Compression Scheme")) << c.format;
    EXPECT_EQ(c.samples, Field(info, "Samples/Pixel")) << c.format;
    // The bitmap was given no resolution, and the encoder is expected to leave the tag out instead
    // of writing a default.
    EXPECT_EQ("(none)", Field(info, "Resolution")) << c.format;
    const int rows = std::atoi(Field(info, "Rows/Strip").c_str());
    // atoi turns "(none)" into 0, so a missing tag fails here as well.
    EXPECT_GT(rows, 0);
    if (std::string(c.compression) == "JPEG") {
      // JPEG works in blocks of 8 rows, so a strip height must be a multiple of 8.
      EXPECT_EQ(0, rows % 8) << c.format;
    }
    // Formats 6 and 7 are checked by their tags alone.
    if (c.format <= 5) {
      std::unique_ptr<CCA_Dib> back = Decode(tif);
      ASSERT_NE(nullptr, back) << c.format;
      EXPECT_EQ(300, back->GetWidth());
      EXPECT_EQ(500, back->GetHeight());
      if (c.format <= 4) {
        // The stored bits and indexes come back as they were.
        const size_t bytes = dib->GetBPP() == 1 ? 300 / 8 : 300;
        // A 1-bit row of 300 pixels fills 37 bytes and half of the next. 300 / 8 = 37 compares the
        // whole bytes and leaves out the one that also holds padding.
        EXPECT_EQ(0, std::memcmp(dib->GetScanline(250), back->GetScanline(250), bytes)) << c.format;
      } else {
        // JPEG loses detail, so three columns of row 250 are compared with a tolerance.
        for (int x : {0, 50, 299})
          EXPECT_LE(codec_test::Near(dib->GetPixel(x, 250), back->GetPixel(x, 250)), 8) << " x " << x;
      }
    }
  }
  int ok = 1;
  // ok starts at 1, so the encoder has to clear it itself when it gets no bitmap.
  Encode(7, nullptr, &ok);
  EXPECT_EQ(0, ok);
}

}  // namespace
