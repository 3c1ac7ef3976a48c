// Painting span sets into a device context's surface with its mix mode
// and clip.
#pragma once

#include "gdi/device_context.h"
#include "gdi/spans.h"

namespace w32 {
namespace gdi {

// Paints `spans` (device coordinates) in `color`, mixed by `rop2`, clipped
// to the context's clip.
void PaintSpans(DeviceContext& dc, const SpanSet& spans, COLORREF color, int rop2);

// The outline a pen draws along a closed or open path of device points,
// with its dashes (and, with an opaque background, its gaps) split out.
struct PenStroke {
  SpanSet line;
  SpanSet gaps;
};
PenStroke StrokePath(const DeviceContext& dc, const POINT* points, int count, bool closed,
                     bool includeLast);

// Paints a pen stroke: the pen colour on the line, the background colour
// on the gaps when the background mode is OPAQUE.
void PaintStroke(DeviceContext& dc, const PenStroke& stroke);

}  // namespace gdi
}  // namespace w32
