// The pixel machinery of one CCA_Dib: clipping, palette search, format
// conversion, resampling and compositing. Each bitmap owns one compositor,
// which points back at it; the bitmap's public operations forward here.
#pragma once

#include <cstdint>

#include "base/cca_object.h"
#include "base/cca_point.h"
#include "base/cca_rect.h"

class CCA_ClipRgn;
class CCA_Dib;
class CCA_Matrix;

// Exact floor(v / 255) for 0 <= v < 2^32 (multiply by 0x80808081, shift).
inline uint32_t CA_Div255(uint32_t v) {
  return static_cast<uint32_t>((static_cast<uint64_t>(v) * 0x80808081u) >> 39);
}

class CCA_DibCompositor : public CCA_Object {
 public:
  explicit CCA_DibCompositor(CCA_Dib* dib) : m_dib(dib) {}

  CCA_Dib* GetDib() const { return m_dib; }
  void SetDib(CCA_Dib* dib) { m_dib = dib; }

  // Nearest palette entry by squared RGB distance: an exact match at once,
  // else the first closest below 200000, else 255. 0 without pixels or for
  // more than 8 bpp.
  uint8_t FindPaletteIndex(uint32_t argb) const;
  // Blends a colour at coverage o (0..255) into one pixel of the format.
  static void BlendPixel(uint8_t* pixel, int format, uint32_t argb, uint32_t o);
  // The rectangle (the whole bitmap when null) met with the bitmap; false
  // when they lie apart.
  bool ClipRect(const CCA_Rect* rect, CCA_Rect* out) const;
  // Where a source of sourceWidth x sourceHeight, read from origin, lands
  // in rect on this bitmap. False when the origin lies outside the source
  // or nothing is left.
  bool ClipPlacement(const CCA_Rect& rect, int sourceWidth, int sourceHeight, CCA_Point origin,
                     CCA_Rect* out) const;
  // Index access for the 1- and 8-bit formats; false outside the bitmap
  // or without a palette table.
  bool SetPixelIndex(int x, int y, int index);
  bool GetPixelIndex(int x, int y, int* index) const;

  CCA_Dib* Clone(const CCA_Rect* clip) const;
  CCA_Dib* CloneConvert(int format, const CCA_Rect* clip) const;
  CCA_Dib* StretchTo(int width, int height, const CCA_Rect* clip) const;
  CCA_Dib* TransformTo(const CCA_Matrix& matrix, int* leftTop, const CCA_Rect* clip) const;
  CCA_Dib* FlipImage(int mirrorLeftRight, int mirrorTopBottom, const CCA_Rect* clip) const;
  void MultiplyAlphaByMask(const CCA_Dib* mask);

  int CopyBitmap(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point sourceOrigin);
  int FillByMask(const CCA_Rect& rect, const CCA_Dib& mask, uint32_t argb, CCA_Point maskOrigin);
  int CompositeBitmap(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point sourceOrigin,
                      const CCA_ClipRgn* clip);
  int CompositeMask(const CCA_Rect& rect, const CCA_Dib& mask, uint32_t argb, CCA_Point maskOrigin,
                    const CCA_ClipRgn* clip);
  int BlendRect(const CCA_Rect* rect, uint32_t argb);

 private:
  // Checks both bitmaps have pixels, meets rect with the clip region's box
  // (the origin follows) and places the source; false when nothing is left.
  bool PlaceThroughClip(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point* origin, const CCA_ClipRgn* clip,
                        CCA_Rect* placed) const;

  CCA_Dib* m_dib;
};
