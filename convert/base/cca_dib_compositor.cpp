// Clipping, palette search, cloning, mirroring and alpha masks.
#include "base/cca_dib_compositor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/cca_dib.h"

uint8_t CCA_DibCompositor::FindPaletteIndex(uint32_t argb) const {
  if (!m_dib->GetBuffer() || m_dib->GetBPP() > 8) return 0;
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  const int size = m_dib->GetPaletteSize();
  // The largest possible squared distance is 3 * 255 * 255 = 195075, below this starting limit, so
  // any entry beats it. The result 255 therefore comes from an empty palette, or from an entry
  // that really sits at 255.
  int best = 255, bestDistance = 200000;
  for (int i = 0; i < size; ++i) {
    const uint32_t e = m_dib->GetPaletteEntry(i);
    const int dr = int((e >> 16) & 0xFF) - r, dg = int((e >> 8) & 0xFF) - g, db = int(e & 0xFF) - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance == 0) return static_cast<uint8_t>(i);
    // The strict comparison keeps the lowest index when several entries are equally near.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

// For a partial o the top byte of argb is ignored and o alone sets the strength. That byte is
// stored only at full coverage in the ARGB format.
void CCA_DibCompositor::BlendPixel(uint8_t* pixel, int format, uint32_t argb, uint32_t o) {
  // Pixels lie in memory as B, G, R, so the low byte of argb comes first.
  const uint8_t cs[3] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16)};
  if (o == 0) {
    if (format == CA_DIB_RGB32) pixel[3] = 255;
    return;
  }
  if (o >= 255) {
    pixel[0] = cs[0];
    pixel[1] = cs[1];
    pixel[2] = cs[2];
    if (format == CA_DIB_RGB32) pixel[3] = 255;
    if (format == CA_DIB_ARGB) pixel[3] = uint8_t(argb >> 24);
    return;
  }
  if (format == CA_DIB_ARGB) {
    const uint32_t ad = pixel[3];
    // The two coverages are united, and d is the new colour's share of the result. With ad = 128
    // and o = 128, a = 256 - 64 = 192 and d = 32640 / 192 = 170. Since o is at least 1 here and a
    // is never below o, the division is defined and d stays within 255.
    const uint32_t a = ad + o - CA_Div255(ad * o);
    const uint32_t d = o * 255 / a;
    for (int i = 0; i < 3; ++i) pixel[i] = uint8_t(CA_Div255(cs[i] * d + pixel[i] * (255 - d)));
    pixel[3] = uint8_t(a);
    return;
  }
  // The weights o and 255 - o sum to 255, so the result fits a byte without clamping.
  for (int i = 0; i < 3; ++i) pixel[i] = uint8_t(CA_Div255(cs[i] * o + pixel[i] * (255 - o)));
  if (format == CA_DIB_RGB32) pixel[3] = 255;
}

bool CCA_DibCompositor::ClipRect(const CCA_Rect* rect, CCA_Rect* out) const {
  const CCA_Rect whole(0, 0, m_dib->GetWidth(), m_dib->GetHeight());
  if (!rect) {
    *out = whole;
    return true;
  }
  return out->Intersect(*rect, whole) != 0;
}

bool CCA_DibCompositor::ClipPlacement(const CCA_Rect& rect, int sourceWidth, int sourceHeight,
                                      CCA_Point origin, CCA_Rect* out) const {
  if (origin.x < 0 || origin.y < 0 || origin.x >= sourceWidth || origin.y >= sourceHeight) return false;
  CCA_Rect placed = rect;
  if (!placed.Intersect(CCA_Rect(0, 0, m_dib->GetWidth(), m_dib->GetHeight()))) return false;
  // Limits the area to what the source still holds past its origin: with left 10, source width 50
  // and origin.x 20, right can be at most 40. The sum is taken in 64 bits because it may exceed an
  // int before the comparison.
  const int64_t right = int64_t(placed.left) + (sourceWidth - origin.x);
  const int64_t bottom = int64_t(placed.top) + (sourceHeight - origin.y);
  if (right < placed.right) placed.right = static_cast<int32_t>(right);
  if (bottom < placed.bottom) placed.bottom = static_cast<int32_t>(bottom);
  if (placed.IsEmpty()) return false;
  *out = placed;
  return true;
}

bool CCA_DibCompositor::SetPixelIndex(int x, int y, int index) {
  if (!m_dib->GetPaletteTable() || m_dib->GetBPP() > 8) return false;
  if (x < 0 || y < 0 || x >= m_dib->GetWidth() || y >= m_dib->GetHeight()) return false;
  uint8_t* row = m_dib->GetScanline(y);
  if (m_dib->GetBPP() == 8) {
    row[x] = static_cast<uint8_t>(index);
  } else if (index) {
    row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  } else {
    row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
  }
  return true;
}

// On false *index keeps its old value, so callers must test the result before using it.
bool CCA_DibCompositor::GetPixelIndex(int x, int y, int* index) const {
  if (!m_dib->GetPaletteTable() || m_dib->GetBPP() > 8) return false;
  if (x < 0 || y < 0 || x >= m_dib->GetWidth() || y >= m_dib->GetHeight()) return false;
  const uint8_t* row = m_dib->GetScanline(y);
  *index = m_dib->GetBPP() == 8 ? row[x] : (row[x >> 3] >> (7 - (x & 7))) & 1;
  return true;
}

namespace {

// Copies `bits` bits starting at bit `from` of src to the start of dst.
void CopyBits(uint8_t* dst, const uint8_t* src, int64_t from, int64_t bits) {
  const uint8_t* s = src + from / 8;
  const int shift = static_cast<int>(from % 8);
  // Rounded up, so a partly used last byte is copied too; line ends are trimmed below.
  const int64_t bytes = (bits + 7) / 8;
  if (shift == 0) {
    std::memcpy(dst, s, static_cast<size_t>(bytes));
  } else {
    // Reads one byte past the last full one only when bits reach into it.
    const int64_t lastSrcByte = (from + bits - 1) / 8 - from / 8;
    // Each target byte joins the low bits of one source byte to the high bits of the next. For
    // from = 3 and bits = 10, shift is 3, bytes is 2 and lastSrcByte is 1, so the second target
    // byte takes zeros instead of reading s[2].
    for (int64_t i = 0; i < bytes; ++i) {
      uint8_t next = i + 1 <= lastSrcByte ? s[i + 1] : 0;
      dst[i] = static_cast<uint8_t>((s[i] << shift) | (next >> (8 - shift)));
    }
  }
  // Clears the unused low bits of the last byte so that neighbouring source pixels don't leak into
  // the padding. For 10 bits the mask is 0xC0, which keeps two.
  if (bits % 8) dst[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (bits % 8));
}

void MirrorRow(uint8_t* row, int width, int bpp) {
  if (bpp == 1) {
    for (int a = 0, b = width - 1; a < b; ++a, --b) {
      const int va = (row[a >> 3] >> (7 - (a & 7))) & 1;
      const int vb = (row[b >> 3] >> (7 - (b & 7))) & 1;
      // Equal bits need no swap; unequal ones are swapped by inverting both.
      if (va == vb) continue;
      row[a >> 3] ^= static_cast<uint8_t>(0x80 >> (a & 7));
      row[b >> 3] ^= static_cast<uint8_t>(0x80 >> (b & 7));
    }
    return;
  }
  const int n = bpp / 8;
  uint8_t temp[4];
  // Swaps whole pixels from both ends inwards, keeping the byte order inside each. The middle
  // pixel of an odd width stays where it is.
  for (int a = 0, b = width - 1; a < b; ++a, --b) {
    std::memcpy(temp, row + a * n, n);
    std::memcpy(row + a * n, row + b * n, n);
    std::memcpy(row + b * n, temp, n);
  }
}

}  // namespace

// Returns a new bitmap that the caller must delete, or null without pixels, without overlap or
// when creation fails. The unique_ptr frees the copy on the failing path.
CCA_Dib* CCA_DibCompositor::Clone(const CCA_Rect* clip) const {
  if (!m_dib->GetBuffer()) return nullptr;
  CCA_Rect area;
  if (!ClipRect(clip, &area)) return nullptr;
  std::unique_ptr<CCA_Dib> copy(new CCA_Dib());
  if (!copy->Create(area.Width(), area.Height(), m_dib->GetFormat())) return nullptr;
  const int bpp = m_dib->GetBPP();
  for (int y = 0; y < area.Height(); ++y) {
    const uint8_t* src = m_dib->GetScanline(area.top + y);
    uint8_t* dst = copy->GetScanline(y);
    // A clip may start in the middle of a byte, so 1-bit rows have to be realigned, while other
    // depths copy whole bytes.
    if (bpp == 1)
      CopyBits(dst, src, area.left, area.Width());
    else
      std::memcpy(dst, src + static_cast<size_t>(area.left) * (bpp / 8),
                  static_cast<size_t>(area.Width()) * (bpp / 8));
  }
  if (m_dib->GetPaletteTable()) copy->SetPalette(m_dib->GetPaletteTable(), m_dib->GetPaletteSize());
  return copy.release();
}

// Clips first and mirrors the copy in place, so the source is unchanged and the clipped region is
// mirrored within itself.
CCA_Dib* CCA_DibCompositor::FlipImage(int mirrorLeftRight, int mirrorTopBottom, const CCA_Rect* clip) const {
  CCA_Dib* copy = Clone(clip);
  if (!copy) return nullptr;
  if (mirrorLeftRight)
    for (int y = 0; y < copy->GetHeight(); ++y) MirrorRow(copy->GetScanline(y), copy->GetWidth(), copy->GetBPP());
  if (mirrorTopBottom) copy->FlipVertical();
  return copy;
}

void CCA_DibCompositor::MultiplyAlphaByMask(const CCA_Dib* mask) {
  if (!mask || !mask->GetBuffer() || !m_dib->GetBuffer()) return;
  std::unique_ptr<CCA_Dib> greyMask;
  // A colour mask is reduced to grey first, because the loops below read one byte or one bit of
  // coverage per pixel. greyMask keeps the converted mask alive until the end.
  if (mask->GetBPP() > 8) {
    greyMask.reset(mask->CloneConvert(CA_DIB_INDEX8));
    if (!greyMask) return;
    mask = greyMask.get();
  }
  std::unique_ptr<CCA_Dib> converted;
  CCA_Dib* target = m_dib;
  switch (m_dib->GetFormat()) {
    case CA_DIB_ARGB:
      break;
    case CA_DIB_INDEX1:
    case CA_DIB_INDEX8:
    case CA_DIB_RGB:
    case CA_DIB_RGB32:
      converted.reset(m_dib->CloneConvert(CA_DIB_ARGB));
      if (!converted) return;
      target = converted.get();
      break;
    // The remaining formats are left unchanged.
    default:
      return;
  }
  // Mask and bitmap are aligned at their top left corners. Pixels beyond the mask keep their
  // alpha.
  const int width = std::min(target->GetWidth(), mask->GetWidth());
  const int height = std::min(target->GetHeight(), mask->GetHeight());
  for (int y = 0; y < height; ++y) {
    uint8_t* p = target->GetScanline(y) + 3;
    const uint8_t* m = mask->GetScanline(y);
    if (mask->GetBPP() == 8) {
      // Scales the alpha and rounds down: alpha 200 under mask value 128 becomes 25600 / 255 =
      // 100.
      for (int x = 0; x < width; ++x, p += 4) *p = static_cast<uint8_t>(CA_Div255(uint32_t(*p) * m[x]));
    } else {
      // A 1-bit mask either keeps the alpha (bit 1) or clears it (bit 0).
      for (int x = 0; x < width; ++x, p += 4)
        if (!((m[x >> 3] >> (7 - (x & 7))) & 1)) *p = 0;
    }
  }
  // The converted bitmap is handed over only once it is masked, so the early returns above leave
  // m_dib as it was.
  if (converted) m_dib->TakeOver(*converted);
}
