// Span painting and pen strokes.
#include "gdi/painter.h"

#include "gdi/raster_ops.h"

namespace w32 {
namespace gdi {

namespace {

// Cosmetic dash patterns (on, off ...) in pixels, as Windows draws them.
std::vector<int> PatternOf(int style) {
  // Entries alternate on and off, and each list has an even length, so a repeat starts with "on"
  // again. The empty list makes StrokePath draw undashed lines.
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

}  // namespace

// Spans should not overlap when the mix reads the destination: a pixel covered twice is mixed
// twice, and R2_XORPEN would then restore it.
void PaintSpans(DeviceContext& dc, const SpanSet& spans, COLORREF color, int rop2) {
  PixelView view = dc.View();
  if (!view.valid()) return;
  RECT clip = dc.DeviceClip(view);
  uint32_t pen = BgraOf(color);
  // A mix that does not read the destination (black, white, the pen or its
  // inverse) is a plain fill of its result.
  const unsigned table = static_cast<unsigned>(rop2 - 1) & 0x0F;
  // Bits 1 and 3 hold the results for D = 1, bits 0 and 2 those for D = 0; equal pairs mean D has
  // no effect. R2_COPYPEN gives table 0xC, where both sides are 4; R2_XORPEN gives 0x6, where they
  // are 1 and 4.
  if (((table >> 1) & 0x5) == (table & 0x5)) {
    pen = (Mix2(rop2, pen, 0) & 0x00FFFFFF) | 0xFF000000u;
    rop2 = R2_COPYPEN;
  }
  for (const Span& s : spans.spans()) {
    if (s.y < clip.top || s.y >= clip.bottom) continue;
    int x0 = s.x0 < clip.left ? clip.left : s.x0;
    int x1 = s.x1 > clip.right ? clip.right : s.x1;
    if (x1 <= x0) continue;
    // Shallower depths take the per-pixel path at the end even for a plain fill, since their
    // pixels must be packed or matched to a palette.
    if (rop2 == R2_COPYPEN && (view.bpp == 24 || view.bpp == 32)) {
      uint8_t* row = view.Row(s.y);
      const int step = view.bpp / 8;
      for (int x = x0; x < x1; ++x) {
        uint8_t* p = row + x * step;
        p[0] = static_cast<uint8_t>(pen);
        p[1] = static_cast<uint8_t>(pen >> 8);
        p[2] = static_cast<uint8_t>(pen >> 16);
        if (step == 4) p[3] = view.alpha ? 0xFF : 0;
      }
      continue;
    }
    // The fourth byte of a 32-bit pixel is not written here, so a mix keeps the alpha already
    // there.
    if (view.bpp == 24 || view.bpp == 32) {
      uint8_t* row = view.Row(s.y);
      const int step = view.bpp / 8;
      for (int x = x0; x < x1; ++x) {
        uint8_t* p = row + x * step;
        uint32_t d = p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
        uint32_t r = Mix2(rop2, pen, d);
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(r >> 8);
        p[2] = static_cast<uint8_t>(r >> 16);
      }
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      uint32_t d = view.ReadBgra(x, s.y);
      uint32_t r = Mix2(rop2, pen, d);
      view.WriteBgra(x, s.y, (r & 0x00FFFFFF) | (d & 0xFF000000u));
    }
  }
}

PenStroke StrokePath(const DeviceContext& dc, const POINT* pts, int count, bool closed,
                     bool includeLast) {
  PenStroke stroke;
  const PenObject* pen = dc.state.pen.get();
  // The empty stroke returned here makes PaintStroke paint nothing.
  if (!pen || pen->style == PS_NULL || count < 1) return stroke;
  const int width = pen->width < 1 ? 1 : pen->width;
  // Only one-pixel pens are dashed; a wider pen draws solid whatever its style.
  std::vector<int> pattern = width == 1 ? PatternOf(pen->style) : std::vector<int>{};
  // A closed path has one more segment, from the last point back to the first: four corners give
  // four segments, or three when open.
  const int segments = closed ? count : count - 1;
  // Carried from segment to segment, so the dashes run on around corners instead of restarting.
  int phase = 0;
  // An open path of one point has no segments, so a wide pen gets its mark from this zero-length
  // line.
  if (count == 1 && width > 1) AddLine(&stroke.line, pts[0].x, pts[0].y, pts[0].x, pts[0].y, width, true);
  for (int i = 0; i < segments; ++i) {
    const POINT& a = pts[i];
    const POINT& b = pts[(i + 1) % count];
    if (!pattern.empty()) {
      phase = AddDashedLine(&stroke.line, &stroke.gaps, a.x, a.y, b.x, b.y, pattern, phase);
    } else {
      AddLine(&stroke.line, a.x, a.y, b.x, b.y, width, false);
    }
  }
  // An open path's thin line leaves its last point out, unless asked.
  if (!closed && includeLast && width == 1 && count > 0)
    stroke.line.Add(pts[count - 1].y, pts[count - 1].x, pts[count - 1].x + 1);
  stroke.line.Normalize();
  stroke.gaps.Normalize();
  // Where a gap of one segment crosses a dash of another, the dash wins, so PaintStroke mixes no
  // pixel in both colours.
  stroke.gaps.Subtract(stroke.line);
  return stroke;
}

void PaintStroke(DeviceContext& dc, const PenStroke& stroke) {
  PaintSpans(dc, stroke.line, dc.PenColor(), dc.state.rop2);
  if (dc.state.bkMode == OPAQUE && !stroke.gaps.empty())
    PaintSpans(dc, stroke.gaps, dc.state.bkColor, dc.state.rop2);
}

}  // namespace gdi
}  // namespace w32
