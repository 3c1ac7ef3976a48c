// Shapes as rows of pixel runs, in device coordinates. Every shape of the
// drawing functions becomes a span set first, so each pixel is painted
// once (XOR mixes stay right) and clipping is one intersection.
#pragma once

#include <w32/types.h>

#include <vector>

namespace w32 {
namespace gdi {

struct Span {
  int y;
  int x0, x1;  // [x0, x1)
};

class SpanSet {
 public:
  void Add(int y, int x0, int x1);
  void AddRect(int left, int top, int right, int bottom);
  // Sorts by row and merges runs that touch or overlap.
  void Normalize();
  // Removes every pixel of `other` (both normalized).
  void Subtract(const SpanSet& other);
  void Clip(const RECT& clip);
  void Offset(int dx, int dy);
  void Merge(const SpanSet& other);
  const std::vector<Span>& spans() const { return spans_; }
  bool empty() const { return spans_.empty(); }

 private:
  std::vector<Span> spans_;
};

// A pen's footprint along a path: `width` 1 draws the thin line of the
// line functions (the last point left out); wider pens draw round-capped
// lines with every point included.
void AddLine(SpanSet* set, int x0, int y0, int x1, int y1, int width, bool includeLast);

// A thin line split by a cosmetic dash pattern (on and off lengths in
// pixels, starting at `phase`): the dashes go to `on`, the gaps to `off`.
// Returns the phase after the line.
int AddDashedLine(SpanSet* on, SpanSet* off, int x0, int y0, int x1, int y1,
                  const std::vector<int>& pattern, int phase);

// Pixels whose centres lie inside the polygon (device pixel (x, y) has
// its centre at (x + 0.5, y + 0.5), vertices are pixel corners).
void AddPolygon(SpanSet* set, const POINT* points, int count, bool winding);

// The ellipse that fits the box [left, right - 1] x [top, bottom - 1]:
// its inside, or the ring a pen of `width` draws on its edge.
void AddEllipse(SpanSet* set, int left, int top, int right, int bottom);
void AddEllipseRing(SpanSet* set, int left, int top, int right, int bottom, int width);

}  // namespace gdi
}  // namespace w32
