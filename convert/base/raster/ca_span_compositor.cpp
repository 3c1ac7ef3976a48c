/*
 * Paints the rasteriser's spans source-over in a single colour. CA_RenderSpans unpacks the colour,
 * settles the clip box and mask, and picks the Render instance for the bitmap's format, so the
 * format is not tested again per span. Render multiplies coverage, colour alpha and mask byte into
 * one source alpha, which PutPixel blends.
 */
#include "base/raster/ca_span_compositor.h"

#include <algorithm>

#include "base/cca_clip_rgn.h"
#include "base/cca_dib.h"
#include "base/cca_point.h"

namespace {

struct Colour {
  uint32_t argb;
  unsigned alpha, red, green, blue;
};

// One pixel at source alpha s (1..255) in a B, G, R (+ A) format.
template <int kFormat>
inline void PutPixel(uint8_t* p, const Colour& c, unsigned s) {
  if (kFormat == CA_DIB_ARGB) {
    // Only full coverage of an opaque colour reaches 255, so c.alpha is 255 here as well.
    if (s == 255) {
      p[0] = static_cast<uint8_t>(c.blue);
      p[1] = static_cast<uint8_t>(c.green);
      p[2] = static_cast<uint8_t>(c.red);
      p[3] = static_cast<uint8_t>(c.alpha);
      return;
    }
    const unsigned a = p[3];
    // Colours are stored unpremultiplied, so the source's share is its alpha over the combined
    // one: 128 over 128 gives na 192 and g 170. Over a transparent pixel g is 255 and the old
    // colour drops out.
    const unsigned na = a + s - s * a / 255;
    const unsigned g = s * 255 / na;
    p[0] = static_cast<uint8_t>((c.blue * g + p[0] * (255 - g)) / 255);
    p[1] = static_cast<uint8_t>((c.green * g + p[1] * (255 - g)) / 255);
    p[2] = static_cast<uint8_t>((c.red * g + p[2] * (255 - g)) / 255);
    p[3] = static_cast<uint8_t>(na);
    return;
  }
  if (s == 255) {
    p[0] = static_cast<uint8_t>(c.blue);
    p[1] = static_cast<uint8_t>(c.green);
    p[2] = static_cast<uint8_t>(c.red);
  } else {
    p[0] = static_cast<uint8_t>((c.blue * s + p[0] * (255 - s)) / 255);
    p[1] = static_cast<uint8_t>((c.green * s + p[1] * (255 - s)) / 255);
    p[2] = static_cast<uint8_t>((c.red * s + p[2] * (255 - s)) / 255);
  }
  if (kFormat == CA_DIB_RGB32) p[3] = 255;
}

template <int kFormat>
void Render(CA_Rasterizer& ras, CCA_Dib& dib, const CCA_Rect& box, const CCA_Dib* mask, CCA_Point maskOrigin,
            const Colour& colour) {
  constexpr int kBytes = kFormat == CA_DIB_RGB ? 3 : 4;
  CA_Scanline sl;
  sl.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(sl)) {
    const int y = sl.y();
    if (y < box.top || y >= box.bottom) continue;
    uint8_t* row = dib.GetScanline(y);
    const uint8_t* maskRow = mask ? mask->GetScanline(y - maskOrigin.y) : nullptr;
    unsigned spans = sl.num_spans();
    for (auto span = sl.begin(); spans--; ++span) {
      int x = span->x;
      int end = x + span->len;
      const uint8_t* covers = span->covers;
      if (x < box.left) {
        // Coverage must move along with x, or the cut span would draw its left end's values.
        covers += box.left - x;
        x = box.left;
      }
      end = std::min(end, int(box.right));
      uint8_t* p = row + x * kBytes;
      for (; x < end; ++x, ++covers, p += kBytes) {
        unsigned s = *covers * colour.alpha / 255;
        // The product peaks at 255 cubed, which fits 32 bits. The mask is indexed from its own
        // origin and must span the region's box.
        if (maskRow) s = (maskRow[x - maskOrigin.x] * *covers * colour.alpha / 255) / 255;
        // Zero has to be skipped: over a transparent pixel PutPixel would divide by zero.
        if (s) PutPixel<kFormat>(p, colour, s);
      }
    }
  }
}

}  // namespace

void CA_RenderSpans(CA_Rasterizer& ras, CCA_Dib& dib, const CCA_ClipRgn* clip, uint32_t argb) {
  const Colour colour{argb, argb >> 24, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
  if (!dib.GetBuffer() || colour.alpha == 0) return;
  // The region's box, cut to the bitmap; a mask keeps its origin at the
  // region's corner.
  CCA_Rect box(0, 0, dib.GetWidth(), dib.GetHeight());
  const CCA_Dib* mask = nullptr;
  CCA_Point maskOrigin;
  if (clip) {
    if (!box.Intersect(clip->GetBox())) return;
    if (clip->GetKind() == CCA_ClipRgn::kMask && clip->GetMask()) {
      mask = clip->GetMask();
      maskOrigin = CCA_Point(clip->GetBox().left, clip->GetBox().top);
    }
  }
  // Must precede Render, which reads the rasteriser's x bounds and sweeps from the first line;
  // false means there is nothing to draw.
  if (!ras.rewind_scanlines()) return;
  switch (dib.GetFormat()) {
    case CA_DIB_RGB:
      Render<CA_DIB_RGB>(ras, dib, box, mask, maskOrigin, colour);
      break;
    case CA_DIB_RGB32:
      Render<CA_DIB_RGB32>(ras, dib, box, mask, maskOrigin, colour);
      break;
    case CA_DIB_ARGB:
      Render<CA_DIB_ARGB>(ras, dib, box, mask, maskOrigin, colour);
      break;
    default:
      break;
  }
}
