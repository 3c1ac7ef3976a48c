// The crop box: a rectangle the user draws with the mouse, then moves and
// resizes by its eight handles, kept inside the picture.
#pragma once

#include "imaging/canvas/draw_object.h"

namespace mvcam {

class CTrackRectangle : public CDrawObject {
 public:
  CTrackRectangle();

  bool OnLButtonDown(UINT flags, int x, int y, float z) override;
  void OnMouseMove(UINT flags, int x, int y, float z) override;
  void OnLButtonUp(UINT flags, int x, int y, float z) override;
  void DrawToImage(w32::Image& image, int a, int b, int c, int d, float z) override;
  bool HitTest(int x, int y, float z) override;
  RECT GetBoundingRect() override;
  void SetRect(int left, int top, int right, int bottom, bool keepAspect) override;

  bool IsCreated() const { return m_created; }
  bool KeepsAspect() const { return m_keepAspect; }
  int Hit() const { return m_hit; }
  const std::vector<POINT>& Handles() const { return m_handles; }

 protected:
  // Draws the selection: the rectangle in the line width and the handles.
  virtual void DrawFrame(HDC dc, const RECT& rect, const std::vector<PointF>& points,
                         std::vector<POINT>* handles, float z);
  // Moves (hit -1) or resizes by handle `hit` (0..7) with the mouse step
  // from (ox, oy) to (nx, ny), view coordinates at zoom z.
  virtual void DragHandle(std::vector<PointF>* points, float z, int ox, int oy, int nx, int ny,
                          int hit);
  virtual void DragHandleKeepAspect(std::vector<PointF>* points, float z, int ox, int oy, int nx,
                                    int ny, int hit);

  // Whether (x, y) is on the hit square of a handle.
  bool OnHandle(int x, int y) const;
  // What the mouse at (x, y) is over, into m_hit: the last handle whose hit
  // square holds it, else -1 inside the box, else -2.
  void TrackHit(int x, int y, float z);
  // Repaints the box after a drag step to (x, y), with room for the line
  // and the step from the last mouse position.
  void InvalidateDragged(int x, int y, float z);
  // The mouse point in picture coordinates.
  static PointF PicturePoint(int x, int y, float z);
  // The points become the bounds, unless a handle would make a box under
  // 10 pixels smaller still.
  static void ApplyBounds(std::vector<PointF>* points, const PointBounds& old, float left,
                          float top, float right, float bottom, int hit);

  bool m_keepAspect = false;
  bool m_created = false;
  bool m_tracking = false;
  int m_lastX = 0;
  int m_lastY = 0;
  int m_hit = -2;
  std::vector<POINT> m_handles;  // view coordinates, from the last drawing
};

}  // namespace mvcam
