// Small files whose headers ask for far more than they hold: each decoder
// refuses them before it makes the bitmap, while files that are merely cut
// short keep decoding as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ca_memory.h"
#include "base/codec/ca_decode_limits.h"
#include "codec_test_util.h"

using codec_test::ReadFile;

namespace {

// Crafted files: real small pictures whose size fields were rewritten.
const char kFixtures[] = R"(
import io, struct, subprocess, sys, zlib
from PIL import Image
d = sys.argv[1]
def save(name, data): open(d + "/" + name, "wb").write(bytes(data))

# BMP: the headers and four spare bytes, the pixel data placed at the end.
def bmp_nodata(w, h):
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, 0, 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 58, 0, 0, 58) + info + bytes(4)
save("nodata_23000.bmp", bmp_nodata(23000, 23000))
save("nodata_4000.bmp", bmp_nodata(4000, 4000))
# 24-bit 40 x 30 holding its bottom 5 rows only.
rows = b"".join(bytes([r * 8, 100, 200] * 40) for r in range(5))
info = struct.pack("<IiiHHIIiiII", 40, 40, 30, 1, 24, 0, 0, 0, 0, 0, 0)
save("short.bmp", b"BM" + struct.pack("<IHHI", 54 + 120 * 30, 0, 0, 54) + info + rows)

# PNG: a header and the first four bytes of a zlib stream.
def chunk(t, b): return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b))
def png(w, h):
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", b"\x78\x9c\x63\x60")
save("rgba_16000.png", png(16000, 16000))
save("rgba_4000.png", png(4000, 4000))

# JPEG: an 8 x 8 grey picture whose frame claims a larger size.
def jpeg(w, h):
    out = io.BytesIO()
    Image.new("L", (8, 8), 128).save(out, "JPEG", quality=75)
    j = bytearray(out.getvalue())
    struct.pack_into(">HH", j, j.find(b"\xff\xc0") + 5, h, w)
    return j
save("cut_20000.jpg", jpeg(20000, 20000))
save("cut_9000.jpg", jpeg(9000, 9000))

# Progressive JPEG: a 16 x 16 grey picture on a 6000 x 8000 frame, its last
# scan repeated; a comment holds enough bytes for the frame.
def scans(n):
    out = io.BytesIO()
    Image.new("L", (16, 16), 100).save(out, "JPEG", progressive=True, quality=90)
    b = out.getvalue()
    tail = b[b.rfind(b"\xff\xc4"):len(b) - 2]
    comment = b"\xff\xfe" + struct.pack(">H", 8002) + b"c" * 8000
    j = bytearray(b[:2] + comment + b[2:len(b) - 2] + tail * n + b"\xff\xd9")
    struct.pack_into(">HH", j, j.find(b"\xff\xc2") + 5, 8000, 6000)
    return j
save("scans_36.jpg", scans(30))
save("scans_66.jpg", scans(60))

# GIF: a 1 x 1 image on a 20000 x 20000 screen.
out = io.BytesIO()
Image.new("P", (1, 1)).save(out, "GIF")
g = bytearray(out.getvalue())
struct.pack_into("<HH", g, 6, 20000, 20000)
save("screen_20000.gif", g)

# TIFF: an 8 x 8 uncompressed RGB file whose width and length say 20000.
out = io.BytesIO()
Image.new("RGB", (8, 8), (1, 2, 3)).save(out, "TIFF")
t = bytearray(out.getvalue())
ifd = struct.unpack_from("<I", t, 4)[0]
for i in range(struct.unpack_from("<H", t, ifd)[0]):
    at = ifd + 2 + 12 * i
    tag, kind = struct.unpack_from("<HH", t, at)
    if tag in (256, 257):
        struct.pack_into("<H" if kind == 3 else "<I", t, at + 8, 20000)
save("rgb_20000.tif", t)

# JPEG 2000: an 8 x 8 codestream whose image and tile size say 20000.
Image.new("RGB", (8, 8), (9, 9, 9)).save(d + "/small.png")
subprocess.run(["opj_compress", "-i", d + "/small.png", "-o", d + "/small.j2k", "-n", "1"], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
k = bytearray(open(d + "/small.j2k", "rb").read())
siz = k.find(b"\xff\x51")
struct.pack_into(">II", k, siz + 6, 20000, 20000)
struct.pack_into(">II", k, siz + 22, 20000, 20000)
save("rgb_20000.j2k", k)

# WebP: an animation of two 8 x 8 frames on a 16000 x 16000 canvas.
out = io.BytesIO()
frames = [Image.new("RGB", (8, 8), (200, 0, 0)), Image.new("RGB", (8, 8), (0, 200, 0))]
frames[0].save(out, "WEBP", save_all=True, append_images=frames[1:], lossless=True)
w = bytearray(out.getvalue())
assert w[12:16] == b"VP8X"
w[24:27] = (16000 - 1).to_bytes(3, "little")
w[27:30] = (16000 - 1).to_bytes(3, "little")
save("canvas_16000.webp", w)
print("ok")
)";

// The largest block taken through the converter's allocator while a
// decode runs: a refusal made before the bitmap leaves it small.
class LargestBlock {
 public:
  LargestBlock() : m_manager(CA_GetMemoryManager()), m_saved(*m_manager) {
    s_largest = 0;
    s_original = m_saved;
    m_manager->Alloc = [](CA_MemoryManager* mgr, size_t size) {
      if (size > s_largest) s_largest = size;
      return s_original.Alloc(mgr, size);
    };
    m_manager->Realloc = [](CA_MemoryManager* mgr, void* p, size_t size) {
      if (size > s_largest) s_largest = size;
      return s_original.Realloc(mgr, p, size);
    };
  }
  ~LargestBlock() { *m_manager = m_saved; }
  size_t Get() const { return s_largest; }

 private:
  static size_t s_largest;
  static CA_MemoryManager s_original;
  CA_MemoryManager* m_manager;
  CA_MemoryManager m_saved;
};
size_t LargestBlock::s_largest = 0;
CA_MemoryManager LargestBlock::s_original;

std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

// A JBIG2 segment with a short header: no referred-to segments.
std::string Jb2Segment(uint32_t number, uint8_t type, const std::string& data, uint8_t page = 1) {
  return Be32(number) + std::string{static_cast<char>(type), 0, static_cast<char>(page)} +
         Be32(static_cast<uint32_t>(data.size())) + data;
}

const std::string kJb2FileHeader = std::string("\x97JB2\r\n\x1a\n\x01", 9) + Be32(1);

std::string Jb2PageInfo(uint32_t width, uint32_t height) {
  return Be32(width) + Be32(height) + Be32(0) + Be32(0) + std::string(3, '\0');
}

// Walks the segments of a sequential JBIG2 file, calling `visit` with the
// type and the offset of each segment's data.
void WalkJb2(const std::string& file, const std::function<void(int type, size_t data)>& visit) {
  size_t at = 13;
  while (at + 11 <= file.size()) {
    const int type = static_cast<uint8_t>(file[at + 4]) & 0x3F;
    const size_t length = static_cast<uint8_t>(file[at + 7]) << 24 | static_cast<uint8_t>(file[at + 8]) << 16 |
                          static_cast<uint8_t>(file[at + 9]) << 8 | static_cast<uint8_t>(file[at + 10]);
    visit(type, at + 11);
    at += 11 + length;
  }
}

void PutBe32(std::string& bytes, size_t at, uint32_t v) { bytes.replace(at, 4, Be32(v)); }

class DecodeCeiling : public codec_test::FixtureTest<kFixtures> {
 protected:
  // Our own JBIG2 file of a small page: page information, one generic
  // region, end of page and end of file.
  std::string SmallJb2() {
    std::unique_ptr<CCA_Dib> picture(new CCA_Dib());
    picture->Create(29, 20, CA_DIB_INDEX8);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 29; ++x) picture->GetScanline(y)[x] = (x * y) % 5 ? 255 : 0;
    return Encode(5, picture.get());
  }
  // The small page with the page and its region resized.
  std::string ResizedJb2(uint32_t pageWidth, uint32_t pageHeight, uint32_t regionWidth, uint32_t regionHeight) {
    std::string file = SmallJb2();
    WalkJb2(file, [&](int type, size_t data) {
      if (type == 48) PutBe32(file, data, pageWidth), PutBe32(file, data + 4, pageHeight);
      if (type == 38) PutBe32(file, data, regionWidth), PutBe32(file, data + 4, regionHeight);
    });
    return file;
  }
};

TEST_F(DecodeCeiling, CraftedHeadersAreRefusedBeforeTheBitmap) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"JBIG2 page 100000 x 100000, 65 bytes",
       kJb2FileHeader + Jb2Segment(0, 48, Jb2PageInfo(100000, 100000)) + Jb2Segment(1, 49, "") +
           Jb2Segment(2, 51, "", 0)},
      {"JBIG2 page and region 40000 x 40000", ResizedJb2(40000, 40000, 40000, 40000)},
      {"JBIG2 region of 12000 x 12000 on a small page", ResizedJb2(29, 20, 12000, 12000)},
      {"BMP 23000 x 23000 x 32 without pixel data", ReadFile(Path("nodata_23000.bmp"))},
      {"BMP 4000 x 4000 x 32 without pixel data", ReadFile(Path("nodata_4000.bmp"))},
      {"PNG 16000 x 16000 RGBA, 49 bytes", ReadFile(Path("rgba_16000.png"))},
      {"PNG 4000 x 4000 RGBA, 49 bytes", ReadFile(Path("rgba_4000.png"))},
      {"JPEG 20000 x 20000 cut off, 331 bytes", ReadFile(Path("cut_20000.jpg"))},
      {"JPEG 9000 x 9000 cut off", ReadFile(Path("cut_9000.jpg"))},
      {"GIF screen 20000 x 20000", ReadFile(Path("screen_20000.gif"))},
      {"TIFF 20000 x 20000", ReadFile(Path("rgb_20000.tif"))},
      {"JPEG 2000 20000 x 20000", ReadFile(Path("rgb_20000.j2k"))},
      {"WebP canvas 16000 x 16000", ReadFile(Path("canvas_16000.webp"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 0u);
    LargestBlock largest;
    EXPECT_EQ(nullptr, Decode(c.bytes));
    EXPECT_LT(largest.Get(), size_t(1) << 20);
  }
  EXPECT_EQ(65u, cases[0].bytes.size());
  EXPECT_EQ(58u, cases[3].bytes.size());
  EXPECT_EQ(49u, cases[5].bytes.size());
  EXPECT_EQ(331u, cases[7].bytes.size());
}

TEST_F(DecodeCeiling, HeadersKnownEarlyAreRefusedWhenLoading) {
  // These decoders know their size after LoadStream and refuse there.
  struct Case {
    const char* file;
    int type;
  } cases[] = {{"nodata_4000.bmp", 1}, {"cut_9000.jpg", 3}, {"screen_20000.gif", 2},
               {"rgb_20000.tif", 7},   {"rgb_20000.j2k", 4}};
  for (const Case& c : cases) {
    Loaded l = Load(ReadFile(Path(c.file)), c.type);
    EXPECT_EQ(0, l.loaded) << c.file;
  }
}

TEST_F(DecodeCeiling, ShortFilesWithinReachStillDecode) {
  // A BMP holding 5 of its 30 rows: those rows are read and the rest left
  // as made.
  auto bmp = Decode(ReadFile(Path("short.bmp")));
  ASSERT_NE(nullptr, bmp);
  EXPECT_EQ(40, bmp->GetWidth());
  EXPECT_EQ(30, bmp->GetHeight());
  EXPECT_EQ(0xFF000000u | 200u << 16 | 100u << 8, bmp->GetPixel(0, 29));
  // The JPEG whose frame is its own size decodes from the same few bytes.
  std::string jpeg = ReadFile(Path("cut_9000.jpg"));
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(std::string::npos, sof);
  jpeg.replace(sof + 5, 4, std::string("\0\x40\0\x40", 4));  // 64 x 64
  auto small = Decode(jpeg);
  ASSERT_NE(nullptr, small);
  EXPECT_EQ(64, small->GetWidth());
  // Our own JBIG2 page and its region, resized within the ceiling and
  // to the ceiling's edge in one direction.
  auto page = Decode(ResizedJb2(300, 200, 300, 200));
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(300, page->GetWidth());
}

// Every scan of a progressive JPEG passes over the whole frame: at 48
// million pixels 50 scans are the most (24 passes at the pixel ceiling).
TEST_F(DecodeCeiling, ProgressiveScansAreCounted) {
  auto within = Decode(ReadFile(Path("scans_36.jpg")));
  ASSERT_NE(nullptr, within);
  EXPECT_EQ(6000, within->GetWidth());
  EXPECT_EQ(nullptr, Decode(ReadFile(Path("scans_66.jpg"))));
}

TEST_F(DecodeCeiling, Jbig2StreamsThatEndEarlyFail) {
  const std::string file = SmallJb2();
  ASSERT_NE(nullptr, Decode(file, 5));
  size_t endOfPage = 0, regionData = 0;
  WalkJb2(file, [&](int type, size_t data) {
    if (type == 49) endOfPage = data - 11;
    if (type == 38) regionData = data;
  });
  ASSERT_GT(endOfPage, regionData);
  // Cut inside the region's data, at the end of the region segment (no end
  // of page), and inside a segment header.
  for (size_t cut : {regionData + 20, endOfPage, endOfPage + 5}) EXPECT_EQ(nullptr, Decode(file.substr(0, cut), 5)) << cut;
}

TEST_F(DecodeCeiling, SizeRules) {
  EXPECT_TRUE(CA_DecodeSizeFits(7016, 9921, CA_DIB_ARGB));  // A3 at 600 dpi in colour
  EXPECT_TRUE(CA_DecodeSizeFits(kCaDecodeMaxPixels, 1, CA_DIB_INDEX1));
  EXPECT_FALSE(CA_DecodeSizeFits(kCaDecodeMaxPixels + 1, 1, CA_DIB_INDEX1));
  EXPECT_FALSE(CA_DecodeSizeFits(10034, 10034, CA_DIB_INDEX1));
  EXPECT_FALSE(CA_DecodeSizeFits(0, 10, CA_DIB_RGB));
  // 1/16 of the declared bytes within reach at the best ratio.
  EXPECT_TRUE(CA_DataCouldCover(100, 10, 16000));
  EXPECT_FALSE(CA_DataCouldCover(100, 10, 16001));
  EXPECT_TRUE(CA_DataCouldCover(0, 10, 0));
  EXPECT_FALSE(CA_DataCouldCover(0, 10, 1));
}

}  // namespace
