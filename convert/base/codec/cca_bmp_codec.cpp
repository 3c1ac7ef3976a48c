/*
 * Reads and writes Windows bitmaps. LoadStream checks the headers and keeps their fields, and must
 * succeed before GetBitmap, which seeks back to the header through m_start and reads masks,
 * palette and pixels in file order. PixelDataStart repeats GetBitmap's position arithmetic without
 * reading, so a change to one needs the same change in the other. Encode goes the other way, first
 * trying to reduce colour images to a palette.
 */
#include "base/codec/cca_bmp_codec.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/cca_dib.h"
#include "base/codec/ca_decode_limits.h"
#include "base/codec/ca_image_codec.h"
#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"

namespace {

// The top byte is cast before its shift, as an int shifted by 24 could run into the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool ReadByte(ICA_StreamReader* reader, uint8_t* b) { return reader->ReadBlock(b, 1); }

// Widens one masked field to 8 bits as ((v & mask) >> shift) * scale. Mask 0x7E0 gives shift 5 and
// scale 256 / 64 = 4, so a full field of 63 becomes 252.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t scale = 1;
};

// Information headers of these sizes hold the colour masks inside them.
bool HeaderHasMasks(uint32_t size) { return size == 52 || size == 56 || size == 108 || size == 124; }
// Any other size is read as the old core header: 16-bit sizes, no compression field and three-byte
// palette entries.
bool IsInfoHeader(uint32_t size) { return size == 40 || size == 64 || HeaderHasMasks(size); }

}  // namespace

int CCA_BmpDecoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  if (!reader) return 0;
  KeepReader(reader, restorePosition);
  m_start = reader->GetPosition();
  uint8_t file[14];
  if (!reader->ReadBlock(file, 14) || U16(file) != 0x4D42) return 0;
  m_offBits = U32(file + 10);
  // The first four bytes give the header size, which decides how many more to read.
  uint8_t info[40];
  if (!reader->ReadBlock(info, 4)) return 0;
  m_headerSize = U32(info);
  int planes;
  if (IsInfoHeader(m_headerSize)) {
    if (!reader->ReadBlock(info + 4, 36)) return 0;
    // Both sizes are signed here. A negative height marks rows stored top first, which GetBitmap
    // undoes at the end; a negative width fails the size check below.
    m_width = static_cast<int32_t>(U32(info + 4));
    m_height = static_cast<int32_t>(U32(info + 8));
    planes = U16(info + 12);
    m_bitCount = U16(info + 14);
    m_compression = U32(info + 16);
    m_xPelsPerMeter = static_cast<int32_t>(U32(info + 24));
    m_yPelsPerMeter = static_cast<int32_t>(U32(info + 28));
    m_colorsUsed = U32(info + 32);
  } else {
    if (!reader->ReadBlock(info + 4, 8)) return 0;
    m_width = U16(info + 4);
    m_height = U16(info + 6);
    planes = U16(info + 8);
    m_bitCount = U16(info + 10);
    m_compression = 0;
    m_colorsUsed = 0;
  }
  if (planes != 1) return 0;
  switch (m_bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return 0;
  }
  // Each compression is tied to its bit depths here, so ReadRle and the mask code need not check
  // them again.
  switch (m_compression) {
    case 0: break;
    case 1: if (m_bitCount != 8) return 0; break;
    case 2: if (m_bitCount != 4) return 0; break;
    case 3: if (m_bitCount != 16 && m_bitCount != 32) return 0; break;
    default: return 0;
  }
  // -2^31 has no positive counterpart; other sizes meet the decode ceiling
  // now. A file with no pixel data at all is refused before its bitmap is
  // made; one cut short keeps its rows (the rest stay as made).
  if (m_height == INT32_MIN) return 0;
  // Must match the format GetBitmap creates, or the size check would measure a different bitmap.
  // Four-bit pixels widen to 8 bits, and 16- and 24-bit pixels to 32.
  const int format = m_bitCount == 1 ? CA_DIB_INDEX1 : m_bitCount <= 8 ? CA_DIB_INDEX8 : CA_DIB_RGB32;
  if (!CA_DecodeSizeFits(m_width, std::abs(m_height), format)) return 0;
  if (PixelDataStart() >= reader->GetSize()) return 0;
  return 1;
}

int64_t CCA_BmpDecoder::PixelDataStart() const {
  // Where GetBitmap starts on the pixels: after the header, the masks and
  // the palette, or at bfOffBits when that lies further on.
  const bool core = !IsInfoHeader(m_headerSize);
  // For a 40-byte header at position 0 with 4-bit pixels and no colour count, this comes to 14 +
  // 40 + 16 * 4 = 118.
  int64_t at = int64_t(m_start) + 14;
  if (HeaderHasMasks(m_headerSize)) {
    at += m_headerSize;
  } else {
    at += m_headerSize < 108 ? m_headerSize : 40;
    if (m_compression == 3 && !core) at += 12;
  }
  if (m_bitCount <= 8) {
    // GetBitmap refuses more than 256 entries, so capping at 257 only keeps a huge count from
    // inflating the sum.
    const int64_t entries = m_colorsUsed ? std::min<int64_t>(m_colorsUsed, 257) : int64_t(1) << m_bitCount;
    at += entries * (core ? 3 : 4);
  }
  return std::max(at, int64_t(m_start) + m_offBits);
}

// Converts pixels per metre to dots per inch, rounded for positive values: 2835 / 39.37 is about
// 72.01 and gives 72.
void CCA_BmpDecoder::GetResolution(int* xDpi, int* yDpi) {
  const float perInch = 39.37008f;
  if (xDpi) *xDpi = static_cast<int>(m_xPelsPerMeter / perInch + 0.5f);
  if (yDpi) *yDpi = static_cast<int>(m_yPelsPerMeter / perInch + 0.5f);
}

// Reads from the current position, so the caller must first place the reader on the red mask. The
// order is reversed to match the blue, green, red bytes of the output pixels.
bool CCA_BmpDecoder::ReadMasks() {
  uint8_t m[12];
  if (!m_reader->ReadBlock(m, 12)) return false;
  for (int i = 0; i < 3; ++i) m_masks[i] = U32(m + 8 - 4 * i);  // red, green, blue -> B, G, R order
  return true;
}

// Data that ends early mostly counts as success, keeping the pixels decoded so far; only an 8-bit
// literal run cut short makes it false.
bool CCA_BmpDecoder::ReadRle(CCA_Dib& dib) {
  const int width = dib.GetWidth();
  const int height = dib.GetHeight();
  const bool rle4 = m_compression == 2;
  int x = 0;
  int row = 0;  // counted from the bottom
  // Pixels outside the bitmap are dropped, but x still advances.
  auto put = [&](int value) {
    if (x < width && row < height) dib.GetScanline(height - 1 - row)[x] = static_cast<uint8_t>(value);
    ++x;
  };
  uint8_t pair[2];
  while (row < height) {
    if (!m_reader->ReadBlock(pair, 2)) return true;
    if (pair[0] > 0) {
      // In 4-bit data the two halves of the byte alternate, high half first: the pair 5, 0x37
      // gives 3, 7, 3, 7, 3.
      for (int i = 0; i < pair[0] && x < width; ++i) put(rle4 ? ((i & 1) ? pair[1] & 0x0F : pair[1] >> 4) : pair[1]);
      continue;
    }
    switch (pair[1]) {
      case 0:
        ++row;
        x = 0;
        break;
      case 1:
        return true;
      case 2: {
        uint8_t d[2];
        if (!m_reader->ReadBlock(d, 2)) return true;
        // A jump moves right and up from the current pixel; the clamps keep the cursor inside the
        // picture.
        x += d[0];
        row += d[1];
        if (x > width - 1) x = width - 1;
        if (row > height - 1) row = height - 1;
        break;
      }
      default: {
        // Codes 3 to 255 announce that many literal pixels, so the data always fits the 256-byte
        // buffer.
        const int count = pair[1];
        const int bytes = rle4 ? (count + 1) / 2 : count;
        uint8_t data[256];
        if (!m_reader->ReadBlock(data, bytes)) return rle4;
        for (int i = 0; i < count && x < width; ++i)
          put(rle4 ? ((i & 1) ? data[i / 2] & 0x0F : data[i / 2] >> 4) : data[i]);
        // Literal runs are padded to an even length: five 4-bit pixels take 3 bytes plus one of
        // padding. Without this read the next pair would start a byte early.
        if (bytes & 1) {
          uint8_t pad;
          if (!ReadByte(m_reader, &pad)) return true;
        }
      }
    }
  }
  return true;
}

CCA_Dib* CCA_BmpDecoder::GetBitmap() {
  if (!m_reader || m_reader->GetPosition() >= m_reader->GetSize()) return nullptr;
  const int width = m_width;
  const int height = std::abs(m_height);
  const int format = m_bitCount == 1 ? CA_DIB_INDEX1 : m_bitCount <= 8 ? CA_DIB_INDEX8 : CA_DIB_RGB32;
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!dib->Create(width, height, format)) return nullptr;
  int entries = 0;
  if (m_bitCount <= 8) {
    entries = m_colorsUsed ? static_cast<int>(m_colorsUsed) : 1 << m_bitCount;
    if (m_colorsUsed > 256) return nullptr;
    dib->BuildPalette();
  }
  const bool core = !IsInfoHeader(m_headerSize);
  // Lands just past a plain or core header, or 40 bytes into a header with its own masks, which is
  // where those masks begin.
  if (!m_reader->SetPosition(m_start + 14 + (m_headerSize < 108 && !HeaderHasMasks(m_headerSize)
                                                 ? static_cast<int>(m_headerSize)
                                                 : 40)))
    return nullptr;
  const bool masks = HeaderHasMasks(m_headerSize) || (m_compression == 3 && !core);
  if (masks && !ReadMasks()) return nullptr;
  if (HeaderHasMasks(m_headerSize)) {
    // The rest of the larger headers; the palette follows the header.
    if (m_headerSize == 124) {
      // The 72 bytes after the masks; the file is refused unless the last four are zero.
      uint8_t rest[124 - 52];
      if (!m_reader->ReadBlock(rest, sizeof(rest)) || U32(rest + sizeof(rest) - 4) != 0) return nullptr;
    }
    if (!m_reader->SetPosition(m_start + 14 + static_cast<int>(m_headerSize))) return nullptr;
  }
  for (int i = 0; i < entries; ++i) {
    // Core entries fill only three bytes. The fourth byte is ignored either way, and each colour
    // is made opaque.
    uint8_t e[4] = {0, 0, 0, 0};
    if (!m_reader->ReadBlock(e, core ? 3 : 4)) return nullptr;
    if (i < 256) dib->SetPaletteEntry(i, 0xFF000000u | e[2] << 16 | e[1] << 8 | e[0]);
    // A palette that uses up the stream leaves no pixels to read.
    if (m_reader->GetPosition() >= m_reader->GetSize()) return nullptr;
  }
  Channel channels[3];
  if (m_compression == 3) {
    for (int c = 0; c < 3; ++c) {
      uint32_t mask = m_masks[c];
      int shift = 0;
      // A zero mask has no set bit to find and would loop forever; skipped, it yields a channel
      // that is always 0.
      if (mask) while (!((mask >> shift) & 1)) ++shift;
      const uint64_t top = (mask >> shift) + uint64_t(1);
      if ((mask >> shift) == 0xFFFFFFFFu) return nullptr;
      channels[c] = {mask, shift, static_cast<uint32_t>(256 / top)};
    }
  }
  // Only moves forward: an offset that points back into the headers or palette is ignored. The
  // 64-bit sum cannot wrap.
  const int64_t dataStart = int64_t(m_start) + m_offBits;
  if (m_reader->GetPosition() < dataStart && dataStart <= INT_MAX) m_reader->SetPosition(static_cast<int>(dataStart));

  if (m_compression == 1 || m_compression == 2) {
    if (!ReadRle(*dib)) return nullptr;
  } else if (m_bitCount == 1 || m_bitCount == 8) {
    // These rows go straight into the bitmap, so this relies on its pitch matching the file's
    // padded row length. A short read stops the loop and keeps the rows already read.
    for (int y = height - 1; y >= 0; --y)
      if (!m_reader->ReadBlock(dib->GetScanline(y), static_cast<int>(dib->GetPitch()))) break;
  } else {
    // Rows are padded to four bytes: five 24-bit pixels are 120 bits, giving 151 / 32 * 4 = 16
    // bytes. The product is 64-bit because a wide 32-bit row can exceed an int.
    const int rowBytes = static_cast<int>((int64_t(m_bitCount) * width + 31) / 32 * 4);
    std::vector<uint8_t> line(rowBytes);
    for (int y = height - 1; y >= 0; --y) {
      if (!m_reader->ReadBlock(line.data(), rowBytes)) break;
      uint8_t* out = dib->GetScanline(y);
      if (m_bitCount == 4) {
        for (int x = 0; x < width; ++x) out[x] = (x & 1) ? line[x / 2] & 0x0F : line[x / 2] >> 4;
        continue;
      }
      const int step = m_bitCount / 8;
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &line[size_t(x) * step];
        const uint32_t v = step == 2 ? U16(p) : (p[0] | p[1] << 8 | p[2] << 16 | (step == 4 ? uint32_t(p[3]) << 24 : 0));
        uint32_t b, g, r;
        if (m_compression == 3) {
          b = ((v & channels[0].mask) >> channels[0].shift) * channels[0].scale;
          g = ((v & channels[1].mask) >> channels[1].shift) * channels[1].scale;
          r = ((v & channels[2].mask) >> channels[2].shift) * channels[2].scale;
        } else if (step == 2) {
          // Without masks, 16-bit pixels hold five bits per channel. Each field ends up multiplied
          // by 8, green and red by one combined shift, so 31 becomes 248.
          b = (v & 0x1F) * 8;
          g = (v & 0x3E0) >> 2;
          r = (v & 0x7C00) >> 7;
        } else {
          b = v & 0xFF;
          g = (v >> 8) & 0xFF;
          r = (v >> 16) & 0xFF;
        }
        out[4 * x] = static_cast<uint8_t>(b);
        out[4 * x + 1] = static_cast<uint8_t>(g);
        out[4 * x + 2] = static_cast<uint8_t>(r);
        // Always opaque, even when a 32-bit file carries a fourth byte.
        out[4 * x + 3] = 255;
      }
    }
  }
  // The loops above store the first row read at the bottom, so a top-first file comes out upside
  // down until this flip.
  if (m_height < 0) dib->FlipVertical();
  CCA_Dib* result = new CCA_Dib();
  result->TakeOver(*dib);
  return result;
}

// The caller keeps its bitmap: a reduced copy is freed on return, and when no reduction is
// possible the original is written. A failed write returns 0 and leaves what was already written.
int CCA_BmpEncoder::Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) {
  if (!bitmap || !writer || !bitmap->GetBuffer()) return 0;
  std::unique_ptr<CCA_Dib> reduced;
  if (bitmap->GetBPP() >= 24) reduced.reset(CA_QuantizeToPalette(bitmap));
  const CCA_Dib* dib = reduced ? reduced.get() : bitmap;
  const int bpp = dib->GetBPP();
  const int entries = bpp <= 8 ? 1 << bpp : 0;
  const uint64_t imageSize = uint64_t(dib->GetPitch()) * dib->GetHeight();
  // An 8-bit image has 256 entries, so its pixels start at 54 + 1024 = 1078.
  const uint64_t offBits = 54 + 4 * entries;
  // The file size field has 32 bits, so a larger file cannot be described; the sums are 64-bit to
  // let this test see it.
  if (offBits + imageSize > 0xFFFFFFFFu) return 0;
  uint8_t head[54] = {'B', 'M'};
  Put32(head + 2, static_cast<uint32_t>(offBits + imageSize));
  Put32(head + 10, static_cast<uint32_t>(offBits));
  Put32(head + 14, 40);
  Put32(head + 18, static_cast<uint32_t>(dib->GetWidth()));
  // A positive height declares bottom-first rows, as the loop at the end writes them.
  Put32(head + 22, static_cast<uint32_t>(dib->GetHeight()));
  head[26] = 1;
  // Fields not set stay zero from the initialiser: no compression, no resolution, and a colour
  // count of 0, which readers take as the full palette for the depth.
  head[28] = static_cast<uint8_t>(bpp);
  Put32(head + 34, static_cast<uint32_t>(imageSize));
  if (!writer->WriteBlock(head, 54)) return 0;
  if (entries) {
    std::vector<uint8_t> palette(4 * entries);
    // Written low byte first, an entry comes out as blue, green, red, alpha, the order GetBitmap
    // reads.
    for (int i = 0; i < entries; ++i) Put32(&palette[4 * i], dib->GetPaletteEntry(i));
    if (!writer->WriteBlock(palette.data(), static_cast<int>(palette.size()))) return 0;
  }
  for (int y = dib->GetHeight() - 1; y >= 0; --y)
    if (!writer->WriteBlock(dib->GetScanline(y), static_cast<int>(dib->GetPitch()))) return 0;
  return 1;
}
