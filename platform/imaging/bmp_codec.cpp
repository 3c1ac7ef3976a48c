// Windows bitmap files: BITMAPFILEHEADER, an info header (core, 40-byte or
// the longer V4/V5 forms), an optional colour table and the rows.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs.h"
#include "pixel_rows.h"

namespace w32::imaging {

namespace {

// Converts between bitmap files held in memory and pictures. DecodeBmp checks the header fields
// and the size limit before it creates the picture, then fills in the colour table and the rows.
// 16-bit pixels widen to 24 bits and 32-bit pixels with masks are rearranged, both through
// Channel; run-length data goes to DecodeRle; other rows are copied unchanged. EncodeBmp appends
// an uncompressed file with a 40-byte info header, using Put16 and Put32 for the little-endian
// fields.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  // The bytes are widened before shifting, because a top byte of 0x80 or more shifted by 24 would
  // overflow a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Writes only the low 16 bits of `v`, low byte first. Put32 builds on this: 0x00012345 comes out
// as 45 23 01 00.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Turns the header's pixels per metre into dots per inch: 3780 * 0.0254 is about 96.
constexpr double kMetresPerInch = 0.0254;

struct BitFields {
  uint32_t mask[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

// Scales the masked bits of `value` to 0..255.
uint8_t Channel(uint32_t value, uint32_t mask) {
  // An empty mask has no set bit, so the search below would never end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t bits = mask >> shift;
  uint32_t max = bits;
  uint32_t v = (value >> shift) & bits;
  // Half of `max` is added to round to nearest. With mask 0x03E0 the shift is 5 and `max` is 31,
  // so a field of 16 gives (4080 + 15) / 31 = 132.
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// Decodes BI_RLE8/BI_RLE4 data into a bottom-up run of rows. Corrupt data
// ends the picture early; what was decoded stays.
void DecodeRle(const uint8_t* p, const uint8_t* end, int bpp, Image& out) {
  int width = out.GetWidth(), height = out.GetHeight();
  // The data starts with the bottom row, so y begins at the last row and counts down.
  int x = 0, y = height - 1;
  auto put = [&](int index) {
    // Pixels outside the picture are dropped. x then stops advancing, so an overlong run does not
    // wrap into the next row.
    if (x >= width || y < 0) return;
    uint8_t* row = static_cast<uint8_t*>(out.GetPixelAddress(0, y));
    if (bpp == 8) {
      row[x] = static_cast<uint8_t>(index);
    } else if (x & 1) {
      // Two pixels share a byte, the even one in the high half: x = 3 is the low half of byte 1.
      // The other half is kept.
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
    } else {
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | (index << 4));
    }
    ++x;
  };
  while (end - p >= 2 && y >= 0) {
    int count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of its value: count 5 with 0x12 gives 1, 2, 1, 2, 1.
      for (int i = 0; i < count; ++i) put(bpp == 8 ? value : ((i & 1) ? value & 0x0F : value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      --y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (end - p < 2) break;
      // The jump may leave the picture. `put` then ignores pixels until an end of line resets x,
      // and a y above the top ends the loop.
      x += p[0];
      y -= p[1];
      p += 2;
    } else {  // absolute run of `value` pixels, padded to a word
      // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes, and the odd count makes the skip below 4.
      size_t bytes = bpp == 8 ? static_cast<size_t>(value) : static_cast<size_t>(value + 1) / 2;
      if (static_cast<size_t>(end - p) < bytes) break;
      for (int i = 0; i < value; ++i) put(bpp == 8 ? p[i] : ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4));
      p += bytes + (bytes & 1);
    }
  }
}

}  // namespace

HRESULT DecodeBmp(const uint8_t* data, size_t size, Image& out) {
  // 14 bytes of file header and the 12 of the smallest info header, so the first reads stay inside
  // the data.
  if (size < sizeof(BITMAPFILEHEADER) + 12) return E_FAIL;
  uint32_t offBits = Get32(data + 10);
  const uint8_t* info = data + sizeof(BITMAPFILEHEADER);
  size_t infoRoom = size - sizeof(BITMAPFILEHEADER);
  uint32_t headerSize = Get32(info);
  if (headerSize > infoRoom) return E_FAIL;

  // 64 bits wide, so that negating a height of -2147483648 below cannot overflow.
  int64_t width, height;
  int bpp;
  uint32_t compression = BI_RGB, colorsUsed = 0;
  int paletteEntrySize = 4;
  double dpiX = 0, dpiY = 0;
  BitFields fields;
  // The core form has unsigned 16-bit sizes and 3-byte palette entries; it carries no compression,
  // resolution or colour count, so the defaults above stand.
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    width = Get16(info + 4);
    height = Get16(info + 6);
    bpp = Get16(info + 10);
    paletteEntrySize = 3;
  } else if (headerSize >= sizeof(BITMAPINFOHEADER)) {
    width = static_cast<int32_t>(Get32(info + 4));
    height = static_cast<int32_t>(Get32(info + 8));
    bpp = Get16(info + 14);
    compression = Get32(info + 16);
    dpiX = static_cast<int32_t>(Get32(info + 24)) * kMetresPerInch;
    dpiY = static_cast<int32_t>(Get32(info + 28)) * kMetresPerInch;
    colorsUsed = Get32(info + 32);
    if (compression == BI_BITFIELDS) {
      // The masks follow a 40-byte header, or sit inside a V4/V5 header.
      size_t at = sizeof(BITMAPINFOHEADER);
      // Both layouts put the masks at offset 40. A header size of 40 promises nothing beyond
      // itself, hence the extra check for three masks; the fourth is read only when the header
      // itself reaches 56 bytes.
      if (infoRoom < at + 12) return E_FAIL;
      for (int i = 0; i < 3; ++i) fields.mask[i] = Get32(info + at + 4 * i);
      if (headerSize >= 56) fields.mask[3] = Get32(info + at + 12);
    }
  } else {
    return E_FAIL;
  }

  bool topDown = height < 0;
  if (topDown) height = -height;
  bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  // Ties each compression to the depths it can have. Run-length data with a negative height is
  // refused because DecodeRle fills from the bottom.
  if ((compression == BI_RLE8 && bpp != 8) || (compression == BI_RLE4 && bpp != 4) ||
      (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) ||
      (compression != BI_RGB && !rle && compression != BI_BITFIELDS) || (rle && topDown))
    return E_FAIL;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return E_FAIL;
  // 16-bit pictures are measured at 24 bits, the depth they are stored in.
  if (!FitsDecodeLimit(width, height, bpp == 16 ? 24 : bpp)) return E_FAIL;

  // Colour table.
  std::vector<RGBQUAD> palette;
  if (bpp <= 8) {
    // A count of zero means the full table, 16 entries at 4 bits, and a larger count than the
    // depth can index is cut to that.
    uint32_t entries = colorsUsed ? colorsUsed : (1u << bpp);
    if (entries > (1u << bpp)) entries = 1u << bpp;
    size_t at = sizeof(BITMAPFILEHEADER) + headerSize;
    if (at + static_cast<size_t>(entries) * paletteEntrySize > size) return E_FAIL;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* c = data + at + i * paletteEntrySize;
      palette.push_back(RGBQUAD{c[0], c[1], c[2], 0});
    }
  }

  int outBpp = bpp == 16 ? 24 : (bpp == 32 && compression == BI_BITFIELDS ? 32 : bpp);
  int w = static_cast<int>(width), h = static_cast<int>(height);
  // Alpha is asked for only when the file names an alpha mask.
  DWORD flags = compression == BI_BITFIELDS && fields.mask[3] ? Image::createAlphaChannel : 0;
  if (!out.Create(w, topDown ? -h : h, outBpp, flags)) return E_OUTOFMEMORY;
  if (!palette.empty()) {
    // Entries the file leaves out stay black.
    std::vector<RGBQUAD> full(static_cast<size_t>(1) << bpp, RGBQUAD{0, 0, 0, 0});
    std::copy(palette.begin(), palette.end(), full.begin());
    out.SetColorTable(0, static_cast<UINT>(full.size()), full.data());
  }
  if (dpiX > 0 && dpiY > 0) out.SetResolution(static_cast<float>(dpiX), static_cast<float>(dpiY));

  if (offBits >= size) return E_FAIL;
  const uint8_t* pixels = data + offBits;
  size_t available = size - offBits;
  if (rle) {
    DecodeRle(pixels, pixels + available, bpp, out);
    return S_OK;
  }

  size_t srcStride = static_cast<size_t>(DibStride(w, bpp));
  // Uncompressed rows must all be there: a few bytes never stand for a
  // picture of gigabytes.
  size_t rows = static_cast<size_t>(h);
  // Dividing avoids the overflow that rows * srcStride could run into.
  if (available / srcStride < rows) return E_FAIL;
  for (size_t i = 0; i < rows; ++i) {
    // With h = 3 in a bottom-up file, the first source row goes to y = 2 and the last to y = 0.
    int y = topDown ? static_cast<int>(i) : h - 1 - static_cast<int>(i);
    const uint8_t* src = pixels + i * srcStride;
    uint8_t* dst = static_cast<uint8_t*>(out.GetPixelAddress(0, y));
    if (bpp == 16) {
      BitFields f = fields;
      // Without masks, 16-bit pixels hold five bits per colour, red highest, and the top bit is
      // ignored.
      if (compression == BI_RGB) f.mask[0] = 0x7C00, f.mask[1] = 0x03E0, f.mask[2] = 0x001F;
      for (int x = 0; x < w; ++x) {
        uint32_t v = Get16(src + 2 * x);
        // The picture stores blue first, so the masks, kept red first, are used in reverse.
        dst[3 * x] = Channel(v, f.mask[2]);
        dst[3 * x + 1] = Channel(v, f.mask[1]);
        dst[3 * x + 2] = Channel(v, f.mask[0]);
      }
    } else if (bpp == 32 && compression == BI_BITFIELDS) {
      for (int x = 0; x < w; ++x) {
        uint32_t v = Get32(src + 4 * x);
        dst[4 * x] = Channel(v, fields.mask[2]);
        dst[4 * x + 1] = Channel(v, fields.mask[1]);
        dst[4 * x + 2] = Channel(v, fields.mask[0]);
        dst[4 * x + 3] = fields.mask[3] ? Channel(v, fields.mask[3]) : 0;
      }
    } else {
      // The depth is unchanged on this path, so the source row and its padding fit the destination
      // row.
      std::memcpy(dst, src, srcStride);
    }
  }
  NormaliseOneBit(out);
  return S_OK;
}

HRESULT EncodeBmp(const Image& image, std::vector<uint8_t>& out) {
  int width = image.GetWidth(), height = image.GetHeight(), bpp = image.GetBPP();
  size_t stride = image.GetStride();
  size_t paletteBytes = image.IsIndexed() ? image.ColorTable().size() * 4 : 0;
  size_t offBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + paletteBytes;
  size_t imageBytes = stride * static_cast<size_t>(height);
  // The file size and pixel offset are 32-bit fields, so anything larger cannot be described.
  if (offBits + imageBytes > 0xFFFFFFFFu) return E_FAIL;
  out.reserve(offBits + imageBytes);

  Put16(out, W32_BMP_SIGNATURE);
  Put32(out, static_cast<uint32_t>(offBits + imageBytes));
  // The two reserved 16-bit words as one zero, bringing the file header to 14 bytes.
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(offBits));

  BITMAPINFOHEADER h = image.GetInfoHeader();
  Put32(out, sizeof(BITMAPINFOHEADER));
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // always written bottom-up
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bpp));
  Put32(out, BI_RGB);
  Put32(out, static_cast<uint32_t>(imageBytes));
  Put32(out, static_cast<uint32_t>(h.biXPelsPerMeter));
  Put32(out, static_cast<uint32_t>(h.biYPelsPerMeter));
  // States the real table length, so a reader can find the end of a table shorter than the depth
  // allows.
  Put32(out, image.IsIndexed() ? static_cast<uint32_t>(image.ColorTable().size()) : 0);
  Put32(out, 0);
  if (image.IsIndexed()) {
    for (const RGBQUAD& c : image.ColorTable()) {
      out.push_back(c.rgbBlue);
      out.push_back(c.rgbGreen);
      out.push_back(c.rgbRed);
      out.push_back(0);
    }
  }
  // Fetching rows by y makes the file bottom-up whichever way the picture lies in memory.
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
    out.insert(out.end(), row, row + stride);
  }
  return S_OK;
}

}  // namespace w32::imaging
