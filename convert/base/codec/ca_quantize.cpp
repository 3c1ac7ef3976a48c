// Palette reduction of colour bitmaps for the PNG and BMP encoders. Up to
// 256 distinct colours are kept exactly; more go through leptonica's
// median-cut quantiser. Leptonica reduces colour only, so a bitmap with
// any transparency is left to be written unreduced.
#include <leptonica/allheaders.h>

#include <cstring>
#include <memory>

#include "base/cca_dib.h"
#include "base/codec/ca_image_codec.h"

namespace {

// Colour -> palette index for at most 256 colours (open addressing).
class SmallColourTable {
 public:
  // Clearing m_used is enough: keys and values are read only in slots it marks.
  SmallColourTable() { std::memset(m_used, 0, sizeof(m_used)); }

  // The index of the colour, adding it; -1 when a 257th colour arrives.
  int Find(uint32_t colour) {
    // At most 256 of the 512 slots ever fill, so the probe below always reaches a free slot and
    // ends.
    uint32_t slot = (colour * 2654435761u) >> 23;  // 9 bits: 512 slots
    while (m_used[slot]) {
      if (m_keys[slot] == colour) return m_values[slot];
      slot = (slot + 1) & 511;
    }
    // Tested after the probe, so a full table still finds the colours it already holds.
    if (m_count == 256) return -1;
    m_used[slot] = 1;
    m_keys[slot] = colour;
    m_values[slot] = m_count;
    m_colours[m_count] = colour;
    return m_count++;
  }
  int Count() const { return m_count; }
  uint32_t Colour(int i) const { return m_colours[i]; }

 private:
  uint8_t m_used[512];
  uint32_t m_keys[512];
  int m_values[512];
  uint32_t m_colours[256];
  int m_count = 0;
};

// Zeroing the palette first leaves the entries a caller does not set at 0. The pixel rows are not
// filled here; both callers write each of them.
std::unique_ptr<CCA_Dib> NewIndexed(int width, int height) {
  std::unique_ptr<CCA_Dib> out(new CCA_Dib());
  if (!out->Create(width, height, CA_DIB_INDEX8)) return nullptr;
  const uint32_t zeros[256] = {0};
  out->SetPalette(zeros, 256);
  if (!out->GetPaletteTable()) return nullptr;
  return out;
}

// Exact palette when the image has at most 256 colours, else null.
CCA_Dib* ExactPalette(const CCA_Dib& source) {
  std::unique_ptr<SmallColourTable> table(new SmallColourTable());
  std::unique_ptr<CCA_Dib> out = NewIndexed(source.GetWidth(), source.GetHeight());
  if (!out) return nullptr;
  for (int y = 0; y < source.GetHeight(); ++y) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(source.GetScanline(y));
    uint8_t* row = out->GetScanline(y);
    for (int x = 0; x < source.GetWidth(); ++x) {
      // The top byte is forced to 255 so that two pixels differing only there count as one colour:
      // 0x00102030 and 0xFF102030 share an index.
      const int index = table->Find(in[x] | 0xFF000000u);
      // The 257th colour ends the attempt; the half-filled bitmap is freed and the caller turns to
      // MedianCut.
      if (index < 0) return nullptr;
      row[x] = static_cast<uint8_t>(index);
    }
  }
  for (int i = 0; i < table->Count(); ++i) out->SetPaletteEntry(i, table->Colour(i));
  return out.release();
}

struct PixDeleter {
  // pixDestroy wants the address of a pointer and sets it to null, so it gets the local copy.
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

// Copies the source into a 32-bit PIX, lets leptonica choose palette and indices, then copies both
// into a new indexed bitmap. Reads four bytes per pixel, so 24-bit sources must be widened first.
CCA_Dib* MedianCut(const CCA_Dib& source) {
  const int width = source.GetWidth(), height = source.GetHeight();
  PixPtr pix(pixCreateNoInit(width, height, 32));
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  for (int y = 0; y < height; ++y) {
    // The shift moves red up and drops the source's top byte: 0xFF102030 becomes 0x102030FF.
    const uint32_t* in = reinterpret_cast<const uint32_t*>(source.GetScanline(y));
    l_uint32* line = data + static_cast<size_t>(y) * wpl;
    // Leptonica keeps red in the top byte: 0xRRGGBBAA.
    for (int x = 0; x < width; ++x) line[x] = (in[x] << 8) | 0xFF;
  }
  // No dithering, 8-bit indices, at most 256 colours, leptonica's defaults for the next two
  // arguments, and no separate treatment of mostly grey images.
  PixPtr reduced(pixMedianCutQuantGeneral(pix.get(), 0, 8, 256, 0, 0, 0));
  if (!reduced) return nullptr;
  PIXCMAP* cmap = pixGetColormap(reduced.get());
  // The copy loop below reads one byte per index, so another depth would be misread.
  if (!cmap || pixGetDepth(reduced.get()) != 8) return nullptr;
  std::unique_ptr<CCA_Dib> out = NewIndexed(width, height);
  if (!out) return nullptr;
  const int count = pixcmapGetCount(cmap);
  for (int i = 0; i < count && i < 256; ++i) {
    l_int32 r = 0, g = 0, b = 0;
    pixcmapGetColor(cmap, i, &r, &g, &b);
    out->SetPaletteEntry(i, 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
  }
  const l_uint32* indexData = pixGetData(reduced.get());
  const int indexWpl = pixGetWpl(reduced.get());
  for (int y = 0; y < height; ++y) {
    const l_uint32* line = indexData + static_cast<size_t>(y) * indexWpl;
    uint8_t* row = out->GetScanline(y);
    // Leptonica packs pixels from the top of each 32-bit word, so on little-endian machines a
    // plain memcpy would reverse each group of four; the macro allows for that.
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(GET_DATA_BYTE(line, x));
  }
  return out.release();
}

}  // namespace

CCA_Dib* CA_QuantizeToPalette(const CCA_Dib* bitmap) {
  if (!bitmap || !bitmap->GetBuffer() || bitmap->GetBPP() < 24) return nullptr;
  // Owns the widened copy until the function returns, because source may point into it.
  std::unique_ptr<CCA_Dib> fourBytes;
  const CCA_Dib* source = bitmap;
  if (bitmap->GetFormat() == CA_DIB_RGB) {
    fourBytes.reset(bitmap->CloneConvert(CA_DIB_RGB32));
    if (!fourBytes) return nullptr;
    source = fourBytes.get();
  } else if (bitmap->GetFormat() == CA_DIB_ARGB) {
    // One pixel with alpha below 255 refuses the whole bitmap, since neither palette path keeps
    // alpha.
    for (int y = 0; y < source->GetHeight(); ++y) {
      const uint8_t* p = source->GetScanline(y) + 3;
      for (int x = 0; x < source->GetWidth(); ++x, p += 4)
        if (*p != 255) return nullptr;
    }
  }
  CCA_Dib* exact = ExactPalette(*source);
  return exact ? exact : MedianCut(*source);
}
