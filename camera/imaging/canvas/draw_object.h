// The common base of the drawing objects that the preview canvas carries
// (crop box, sub-image box, watermark), and the helpers they share.
//
// Objects keep their points in picture coordinates as floats; the canvas
// hands them mouse positions in view coordinates (picture times zoom) with
// the zoom.
#pragma once

#include <w32/gdi.h>
#include <w32/imaging.h>

#include <vector>

namespace mvcam {

class CObjectContainer;

struct PointF {
  float x;
  float y;
};

// The smallest rectangle holding the points scaled by z and rounded; the
// zero rectangle for no point.
RECT BoundingRectOfPoints(const std::vector<PointF>& points, float z);

struct PointBounds {
  float minX, maxX, minY, maxY;
};
// The points' extent (zeros for no point).
PointBounds BoundsOfPoints(const std::vector<PointF>& points);

// Copies the region (left, top, right, bottom) of `source` (its size; the
// region's top left is source pixel (0, 0)) into `target` at
// (left - x0, top - y0), as alpha x target + (1 - alpha) x source per
// channel, leaving out the key grey (100, 100, 100). Both 24-bit.
void BlendKeyed(const w32::Image& source, w32::Image& target, int x0, int y0, int left, int top,
                int right, int bottom, float alpha);

// Whether (x, y) lies in r (left and top inclusive, right and bottom not).
inline bool InRect(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class CDrawObject {
 public:
  CDrawObject() = default;
  virtual ~CDrawObject() = default;
  CDrawObject(const CDrawObject&) = delete;
  CDrawObject& operator=(const CDrawObject&) = delete;

  // Mouse events in view coordinates at zoom z.
  virtual bool OnLButtonDown(UINT flags, int x, int y, float z) = 0;
  virtual void OnMouseMove(UINT flags, int x, int y, float z) = 0;
  virtual void OnLButtonUp(UINT flags, int x, int y, float z) = 0;
  // Draws into a 24-bit image whose top left is view point (a, b); the
  // view window is (a, b, c, d).
  virtual void DrawToImage(w32::Image& image, int a, int b, int c, int d, float z) = 0;
  virtual bool HitTest(int x, int y, float z);
  virtual void OnZoomChanged(float z);
  // Stores the selection; returns the previous one.
  virtual bool SetSelected(bool selected);
  // Turns the points with the picture; (left, top, right, bottom) is the
  // picture's rectangle before the turn.
  virtual void RotatePoints90(int left, int top, int right, int bottom);
  virtual void RotatePoints270(int left, int top, int right, int bottom);
  virtual void RotatePoints180(int left, int top, int right, int bottom);
  // The rectangle in picture coordinates.
  virtual RECT GetBoundingRect() = 0;
  virtual void SetRect(int left, int top, int right, int bottom, bool keepAspect) = 0;

  bool IsSelected() const { return m_selected; }
  const std::vector<PointF>& Points() const { return m_points; }
  void SetOwner(CObjectContainer* owner) { m_owner = owner; }
  CObjectContainer* Owner() const { return m_owner; }
  int LineWidth() const { return m_lineWidth; }
  COLORREF Colour() const { return m_colour; }

 protected:
  bool m_selected = false;
  int m_lineWidth = 9;
  COLORREF m_colour = 0xFF0000;  // GDI shows it as blue
  std::vector<PointF> m_points;
  CObjectContainer* m_owner = nullptr;  // not owned
};

}  // namespace mvcam
