// The device's bitmap and mask drawing: placed, stretched and transformed
// sources, with blend codes where the operation takes one.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/cca_clip_rgn.h"
#include "base/cca_dib.h"
#include "base/cca_matrix.h"
#include "base/raster/ca_blend.h"
#include "base/raster/cca_device.h"

namespace {

// BlendBitmap steps through rows at four bytes a pixel, so it takes these two formats alone, for
// the source and the device alike.
bool Is32Bit(const CCA_Dib& dib) { return dib.GetFormat() == CA_DIB_RGB32 || dib.GetFormat() == CA_DIB_ARGB; }

CCA_Rect PlacedRect(const CCA_Dib& source, int left, int top) {
  return CCA_Rect(left, top, left + source.GetWidth(), top + source.GetHeight());
}

}  // namespace

int CCA_Device::GetDIBits(CCA_Dib* dest, int left, int top) {
  if (!dest || !m_bitmap) return 0;
  // The caller must have created dest already: its own size decides how much is copied.
  dest->CopyBitmap(CCA_Rect(0, 0, dest->GetWidth(), dest->GetHeight()), *m_bitmap, CCA_Point(left, top));
  return 1;
}

int CCA_Device::CompositeAt(const CCA_Dib& source, int left, int top) {
  // Nothing is cut here; the full placed rectangle and the clip region go to CompositeBitmap
  // together. Callers check m_bitmap first.
  m_bitmap->CompositeBitmap(PlacedRect(source, left, top), source, CCA_Point(0, 0), m_clip);
  return 1;
}

int CCA_Device::BlendBitmap(const CCA_Dib& source, const CCA_Rect& rect, int left, int top, int blend) {
  if (!Is32Bit(source) || !Is32Bit(*m_bitmap)) return 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    // Device positions become source positions by taking off the placement: a source placed at
    // left -5 and drawn from column 0 is read from its column 5. Rows above or below the source
    // are skipped, and count stops at its right edge. The rectangle must already lie inside the
    // bitmap, since the destination row is not checked.
    const int sy = y - top, sx = rect.left - left;
    if (sy < 0 || sy >= source.GetHeight() || sx < 0) continue;
    const int count = std::min(rect.Width(), source.GetWidth() - sx);
    if (count <= 0) continue;
    CA_BlendRow(blend, m_bitmap->GetScanline(y) + rect.left * 4, source.GetScanline(sy) + sx * 4, count);
  }
  return 1;
}

int CCA_Device::SetDIBits(const CCA_Dib* source, int left, int top, int blend) {
  if (!source || !m_bitmap || !m_clip) return 0;
  if (blend == CA_BLEND_NONE) return CompositeAt(*source, left, top);
  if (!Is32Bit(*source)) return 0;
  CCA_Rect rect = PlacedRect(*source, left, top);
  // Each Intersect shrinks rect in place, while left and top keep the original placement, which
  // BlendBitmap needs to find the matching source pixels.
  if (!rect.Intersect(m_clip->GetBox()) || !rect.Intersect(BitmapRect())) return 1;
  return BlendBitmap(*source, rect, left, top, blend);
}

int CCA_Device::StretchDIBits(const CCA_Dib* source, const CCA_Rect& dest, int blend) {
  if (!source || !m_bitmap || !m_clip) return 0;
  if (dest.Width() == 0 || dest.Height() == 0) return 1;
  // At equal size no scaled copy is needed and the source pixels are used directly.
  if (dest.Width() == source->GetWidth() && dest.Height() == source->GetHeight()) {
    m_bitmap->CompositeBitmap(dest, *source, CCA_Point(0, 0), m_clip);
    return 1;
  }
  std::unique_ptr<CCA_Dib> scaled(source->StretchTo(dest.Width(), dest.Height()));
  if (!scaled) return 0;
  if (blend != CA_BLEND_NONE && scaled->GetFormat() != CA_DIB_ARGB) {
    std::unique_ptr<CCA_Dib> argb(scaled->CloneConvert(CA_DIB_ARGB));
    if (!argb) return 0;
    CCA_Rect rect = dest;
    if (!rect.Intersect(BitmapRect())) return 1;
    // The rectangle is cut to the bitmap but the uncut dest corner is passed along: with dest.left
    // at -10, drawing starts at column 0 and reads the scaled image from column 10.
    return BlendBitmap(*argb, rect, dest.left, dest.top, blend);
  }
  m_bitmap->CompositeBitmap(dest, *scaled, CCA_Point(0, 0), m_clip);
  return 1;
}

int CCA_Device::SetBitMask(const CCA_Dib* mask, uint32_t argb, int left, int top) {
  if (!mask || !m_bitmap || !m_clip) return 0;
  m_bitmap->CompositeMask(PlacedRect(*mask, left, top), *mask, argb, CCA_Point(0, 0), m_clip);
  return 1;
}

CCA_Dib* CCA_Device::ColourFromMask(const CCA_Dib& mask, uint32_t argb) const {
  // The smart pointer frees the bitmap if Create fails; on success release hands it to the caller,
  // who must delete it.
  std::unique_ptr<CCA_Dib> colour(new CCA_Dib());
  if (!colour->Create(mask.GetWidth(), mask.GetHeight(), CA_DIB_ARGB)) return nullptr;
  colour->FillByMask(CCA_Rect(0, 0, mask.GetWidth(), mask.GetHeight()), mask, argb, CCA_Point(0, 0));
  return colour.release();
}

int CCA_Device::StretchBitMask(const CCA_Dib* mask, uint32_t argb, const CCA_Rect& dest) {
  if (!mask || !m_bitmap || !m_clip) return 0;
  if (dest.Width() == 0 || dest.Height() == 0) return 1;
  if (dest.Width() == mask->GetWidth() && dest.Height() == mask->GetHeight())
    return SetBitMask(mask, argb, dest.left, dest.top);
  // The mask is coloured before it is scaled, so the stretch works on ARGB pixels and the result
  // is composited like any other picture.
  std::unique_ptr<CCA_Dib> colour(ColourFromMask(*mask, argb));
  if (!colour) return 0;
  std::unique_ptr<CCA_Dib> scaled(colour->StretchTo(dest.Width(), dest.Height()));
  if (!scaled) return 0;
  m_bitmap->CompositeBitmap(dest, *scaled, CCA_Point(0, 0), m_clip);
  return 1;
}

int CCA_Device::TransformDIBits(const CCA_Dib* source, const CCA_Matrix* matrix, int blend) {
  if (!source || !m_bitmap || !m_clip) return 0;
  const CCA_Matrix m = matrix ? *matrix : CCA_Matrix();
  if (m.IsTranslateOnly()) {
    // These limits keep the rounded offsets within an int, whose maximum is about 2.147e9. A
    // picture placed further away, or at a non-finite position, counts as nothing to draw and not
    // as a failure.
    if (!std::isfinite(m.e) || !std::isfinite(m.f) || std::fabs(m.e) > 2e9f || std::fabs(m.f) > 2e9f) return 1;
    return CompositeAt(*source, static_cast<int>(std::lround(m.e)), static_cast<int>(std::lround(m.f)));
  }
  // Slight rotation or shear is ignored so that the simpler stretch can be used. With a = 2, b =
  // 0.001 passes (2 > 1) but b = 0.003 does not (2 > 3 fails) and takes the general transform; d
  // and c are held to the same ratio.
  if (std::fabs(m.a) > 1000 * std::fabs(m.b) && std::fabs(m.d) > 1000 * std::fabs(m.c)) {
    const CCA_Rect dest =
        m.TransformRect(CCA_RectF(0, 0, float(source->GetWidth()), float(source->GetHeight()))).GetRoundRect();
    if (m.a < 0 || m.d < 0) {
      // Negative scales mean mirroring, which the destination rectangle is not used to express, so
      // the pixels are flipped first and then stretched.
      std::unique_ptr<CCA_Dib> flipped(source->FlipImage(m.a < 0, m.d < 0));
      if (!flipped) return 0;
      return StretchDIBits(flipped.get(), dest, blend);
    }
    return StretchDIBits(source, dest, blend);
  }
  int leftTop[2] = {0, 0};
  // TransformTo returns a new bitmap and writes the device position of its corner into leftTop,
  // which is where it is then composited.
  std::unique_ptr<CCA_Dib> transformed(source->TransformTo(m, leftTop));
  if (!transformed) return 0;
  return CompositeAt(*transformed, leftTop[0], leftTop[1]);
}

int CCA_Device::TransformBitMask(const CCA_Dib* mask, uint32_t argb, const CCA_Matrix* matrix) {
  if (!mask || !m_bitmap || !m_clip) return 0;
  std::unique_ptr<CCA_Dib> colour(ColourFromMask(*mask, argb));
  if (!colour) return 0;
  const CCA_Matrix m = matrix ? *matrix : CCA_Matrix();
  int leftTop[2] = {0, 0};
  // Colouring first lets the mask take the same route as a picture under a general matrix.
  std::unique_ptr<CCA_Dib> transformed(colour->TransformTo(m, leftTop));
  if (!transformed) return 0;
  return CompositeAt(*transformed, leftTop[0], leftTop[1]);
}
