// Copying, mask fills and source-over compositing onto a bitmap.
#include <cstring>
#include <vector>

#include "base/cca_clip_rgn.h"
#include "base/cca_dib.h"
#include "base/cca_dib_compositor.h"

namespace {

// Source pixels as ARGB words: palette entries whole, 24- and 32-bit
// opaque colours with alpha 255, format 7 as stored. False for formats
// that hold no colour.
bool ReadRow(const CCA_Dib& src, int y, int x0, int count, uint32_t* out) {
  const uint8_t* row = src.GetScanline(y);
  switch (src.GetFormat()) {
    case CA_DIB_INDEX1: {
      // Both colours are looked up once per row, so each pixel costs just a bit test.
      const uint32_t c[2] = {src.GetPaletteEntry(0), src.GetPaletteEntry(1)};
      for (int i = 0, x = x0; i < count; ++i, ++x) out[i] = c[(row[x >> 3] >> (7 - (x & 7))) & 1];
      return true;
    }
    case CA_DIB_INDEX8: {
      const uint32_t* table = src.GetPaletteTable();
      for (int i = 0; i < count; ++i)
        out[i] = table ? table[row[x0 + i]] : 0xFF000000u + row[x0 + i] * 0x010101u;
      return true;
    }
    case CA_DIB_RGB: {
      const uint8_t* p = row + static_cast<size_t>(x0) * 3;
      for (int i = 0; i < count; ++i, p += 3)
        out[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      return true;
    }
    case CA_DIB_RGB32: {
      std::memcpy(out, row + static_cast<size_t>(x0) * 4, static_cast<size_t>(count) * 4);
      // The stored fourth byte is not relied on, and the pixel is made opaque whatever it holds.
      for (int i = 0; i < count; ++i) out[i] |= 0xFF000000u;
      return true;
    }
    case CA_DIB_ARGB:
      std::memcpy(out, row + static_cast<size_t>(x0) * 4, static_cast<size_t>(count) * 4);
      return true;
    default:
      return false;
  }
}

// Coverage of mask pixel x of a row (1-bit masks give 0 or 255).
inline uint32_t MaskAt(const uint8_t* row, int bpp, int x) {
  if (bpp == 1) return ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
  return row[x];
}

// These formats have whole-byte pixels, so after this check bpp / 8 is a valid step of 3 or 4
// bytes.
bool IsColourTarget(int format) {
  return format == CA_DIB_RGB || format == CA_DIB_RGB32 || format == CA_DIB_ARGB;
}

// The rectangle met with the clip region's box; the origin follows the
// rectangle's top-left corner. False when they do not meet.
bool ApplyClipBox(const CCA_ClipRgn* clip, CCA_Rect* rect, CCA_Point* origin) {
  if (!clip) return true;
  CCA_Rect met = *rect;
  if (!met.Intersect(clip->GetBox())) return false;
  // Shifts the origin by as much as the corner moved: a rectangle at left 10 cut to a box at left
  // 15 starts 5 source pixels further in. This needs the old corner, so it comes before rect is
  // overwritten.
  origin->x += met.left - rect->left;
  origin->y += met.top - rect->top;
  *rect = met;
  return true;
}

// The clip mask row for device row y, or null when the region has no mask.
const uint8_t* ClipRow(const CCA_ClipRgn* clip, int y) {
  if (!clip || !clip->GetMask()) return nullptr;
  // Mask row 0 lies at the box's top. The row stays in range because the area was already cut to
  // the box and the mask has the box's size.
  return clip->GetMask()->GetScanline(y - clip->GetBox().top);
}

}  // namespace

// Common first step of the placed operations: it checks that both bitmaps have pixels, narrows the
// rectangle to the clip box and then has ClipPlacement fit it to the bitmaps. Callers rely on
// origin naming the source pixel that belongs to placed's top-left corner.
bool CCA_DibCompositor::PlaceThroughClip(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point* origin,
                                         const CCA_ClipRgn* clip, CCA_Rect* placed) const {
  if (!m_dib->GetBuffer() || !source.GetBuffer()) return false;
  CCA_Rect area = rect;
  if (!ApplyClipBox(clip, &area, origin)) return false;
  return ClipPlacement(area, source.GetWidth(), source.GetHeight(), *origin, placed);
}

// Overwrites the target without blending, so a format 7 target also takes the source's alpha. An
// unsupported target or source format changes nothing but still returns 1, since 0 is kept for an
// empty placement or missing pixels.
int CCA_DibCompositor::CopyBitmap(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point sourceOrigin) {
  CCA_Rect placed;
  if (!PlaceThroughClip(rect, source, &sourceOrigin, nullptr, &placed)) return 0;
  const int format = m_dib->GetFormat();
  if (!IsColourTarget(format)) return 1;
  const int n = placed.Width();
  std::vector<uint32_t> colours(n);
  for (int y = placed.top; y < placed.bottom; ++y) {
    const int sy = sourceOrigin.y + y - placed.top;
    // Success depends on the source format alone, so a failure comes at the first row, before
    // anything is written.
    if (!ReadRow(source, sy, sourceOrigin.x, n, colours.data())) return 1;
    uint8_t* dst = m_dib->GetScanline(y) + static_cast<size_t>(placed.left) * (m_dib->GetBPP() / 8);
    if (format == CA_DIB_RGB) {
      for (int i = 0; i < n; ++i, dst += 3) CA_SplitColor(colours[i], dst, dst + 1, dst + 2);
    } else if (format == CA_DIB_RGB32) {
      for (int i = 0; i < n; ++i) colours[i] |= 0xFF000000u;
      std::memcpy(dst, colours.data(), static_cast<size_t>(n) * 4);
    } else {
      std::memcpy(dst, colours.data(), static_cast<size_t>(n) * 4);
    }
  }
  return 1;
}

// Works as a stencil: any coverage above 0 writes the full colour, so 1 counts as much as 255 and
// edges are not softened. It is the one operation here that also accepts an 8-bit indexed target.
int CCA_DibCompositor::FillByMask(const CCA_Rect& rect, const CCA_Dib& mask, uint32_t argb, CCA_Point maskOrigin) {
  CCA_Rect placed;
  if (!PlaceThroughClip(rect, mask, &maskOrigin, nullptr, &placed)) return 0;
  const int format = m_dib->GetFormat();
  if (format != CA_DIB_INDEX8 && !IsColourTarget(format)) return 1;
  if (mask.GetBPP() != 8 && mask.GetBPP() != 1) return 1;
  uint8_t value[4];
  int size = m_dib->GetBPP() / 8;
  if (format == CA_DIB_INDEX8) {
    // The nearest palette entry is found once, and just this one byte of value is used, as size is
    // 1.
    value[0] = FindPaletteIndex(argb);
  } else {
    const uint32_t word = format == CA_DIB_RGB32 ? argb | 0xFF000000u : argb;
    // For a 24-bit target the later copy takes the first three bytes, B, G and R, and leaves the
    // alpha out.
    std::memcpy(value, &word, 4);
  }
  for (int y = placed.top; y < placed.bottom; ++y) {
    const uint8_t* m = mask.GetScanline(maskOrigin.y + y - placed.top);
    uint8_t* dst = m_dib->GetScanline(y) + static_cast<size_t>(placed.left) * size;
    for (int x = 0; x < placed.Width(); ++x, dst += size)
      if (MaskAt(m, mask.GetBPP(), maskOrigin.x + x)) std::memcpy(dst, value, size);
  }
  return 1;
}

// Each source row is read as ARGB words, then every pixel is blended with an opacity made from its
// own alpha and the clip mask. A clip region without a mask limits the area through its box alone.
int CCA_DibCompositor::CompositeBitmap(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point sourceOrigin,
                                       const CCA_ClipRgn* clip) {
  CCA_Rect placed;
  if (!PlaceThroughClip(rect, source, &sourceOrigin, clip, &placed)) return 0;
  const int format = m_dib->GetFormat();
  if (!IsColourTarget(format)) return 1;
  // Alpha counts for format 7 sources only. Palette entries can carry alpha too, but they are
  // treated as opaque below.
  const bool alphaSource = source.GetFormat() == CA_DIB_ARGB;
  const int size = m_dib->GetBPP() / 8, n = placed.Width();
  std::vector<uint32_t> colours(n);
  for (int y = placed.top; y < placed.bottom; ++y) {
    if (!ReadRow(source, sourceOrigin.y + y - placed.top, sourceOrigin.x, n, colours.data())) return 1;
    const uint8_t* clipRow = ClipRow(clip, y);
    const int clipLeft = clip ? clip->GetBox().left : 0;
    uint8_t* dst = m_dib->GetScanline(y) + static_cast<size_t>(placed.left) * size;
    for (int i = 0; i < n; ++i, dst += size) {
      uint32_t colour = colours[i];
      uint32_t o;
      if (alphaSource) {
        o = colour >> 24;
        // Clip mask columns count from the box's left edge: with placed.left 20 and the box at 15,
        // i = 0 reads column 5. Alpha 128 under clip coverage 64 gives 8192 / 255 = 32.
        if (clipRow) o = CA_Div255(o * clipRow[placed.left + i - clipLeft]);
      } else {
        colour |= 0xFF000000u;
        o = clipRow ? clipRow[placed.left + i - clipLeft] : 255;
      }
      BlendPixel(dst, format, colour, o);
    }
  }
  return 1;
}

// Paints one colour through a mask, with the mask's coverage scaling the colour's alpha. Unlike
// FillByMask it blends, so partial coverage gives soft edges.
int CCA_DibCompositor::CompositeMask(const CCA_Rect& rect, const CCA_Dib& mask, uint32_t argb, CCA_Point maskOrigin,
                                     const CCA_ClipRgn* clip) {
  CCA_Rect placed;
  if (!PlaceThroughClip(rect, mask, &maskOrigin, clip, &placed)) return 0;
  const int format = m_dib->GetFormat();
  if (!IsColourTarget(format) || (mask.GetBPP() != 8 && mask.GetBPP() != 1)) return 1;
  const uint32_t alpha = argb >> 24;
  const int size = m_dib->GetBPP() / 8;
  for (int y = placed.top; y < placed.bottom; ++y) {
    const uint8_t* m = mask.GetScanline(maskOrigin.y + y - placed.top);
    const uint8_t* clipRow = ClipRow(clip, y);
    const int clipLeft = clip ? clip->GetBox().left : 0;
    uint8_t* dst = m_dib->GetScanline(y) + static_cast<size_t>(placed.left) * size;
    for (int i = 0; i < placed.Width(); ++i, dst += size) {
      const uint32_t coverage = MaskAt(m, mask.GetBPP(), maskOrigin.x + i);
      // All three factors are multiplied before dividing, which loses less to rounding. The
      // largest product, 255 x 255 x 255 = 16581375, fits 32 bits. Alpha 128, clip 128 and
      // coverage 255 give 16384 after the first division and 64 after the second.
      const uint32_t o = clipRow ? CA_Div255(CA_Div255(alpha * clipRow[placed.left + i - clipLeft] * coverage))
                                 : CA_Div255(coverage * alpha);
      BlendPixel(dst, format, argb, o);
    }
  }
  return 1;
}

// Blends one colour over the area with the colour's own alpha as the opacity of every pixel. It
// takes no clip region, so the area is bounded by ClipRect alone.
int CCA_DibCompositor::BlendRect(const CCA_Rect* rect, uint32_t argb) {
  if (!m_dib->GetBuffer()) return 0;
  CCA_Rect area;
  if (!ClipRect(rect, &area)) return 0;
  const int format = m_dib->GetFormat();
  if (!IsColourTarget(format)) return 1;
  const int size = m_dib->GetBPP() / 8;
  for (int y = area.top; y < area.bottom; ++y) {
    uint8_t* dst = m_dib->GetScanline(y) + static_cast<size_t>(area.left) * size;
    for (int x = area.left; x < area.right; ++x, dst += size) BlendPixel(dst, format, argb, argb >> 24);
  }
  return 1;
}
