// The base library's vector outline: one flat list of points, each with
// its coordinates and a flags word naming the segment it belongs to. OFD
// path objects and clip areas, glyph outlines and the shapes the render
// device fills, strokes and clips with are all held in it. The path knows
// no units (OFD paths in millimetres, glyphs in em, device work in pixels).
//
// Segment layout (the start of each segment is the end of the one before):
//   move   0x100 (0x101 from StartFigure)  (x, y)
//   line   0x200                           end (x, y)
//   quad   0x400                           control; end with flags 0
//   cubic  0x800                           control 1; control 2 and end with 0
//   arc    0x1000                          (rx, ry); (rotation in radians,
//          large-arc 0/1) with 0; (sweep 0/1, 0) with 0; end (x, y) with 0
// Bit 1 (CA_PATH_CLOSE) on a segment's last point closes its figure. Any
// other kind value is an unrecognised point that walkers step over.
#pragma once

#include <cstdint>

#include "base/cca_array_template.h"
#include "base/cca_object.h"
#include "base/cca_rect_f.h"

class CCA_Matrix;

enum CA_PathFlags {
  CA_PATH_FIGURE = 0x1,  // with a move: made by StartFigure
  CA_PATH_CLOSE = 0x2,   // the figure closes after this point
  CA_PATH_MOVE = 0x100,
  CA_PATH_LINE = 0x200,
  CA_PATH_QUAD = 0x400,
  CA_PATH_CUBIC = 0x800,
  CA_PATH_ARC = 0x1000,
  CA_PATH_KIND_MASK = 0xFF00,
};

struct CCA_PathPoint {
  float x;
  float y;
  int32_t flags;

  int Kind() const { return flags & CA_PATH_KIND_MASK; }
  bool IsClosing() const { return (flags & CA_PATH_CLOSE) != 0; }
};

// Number of points a segment of the given kind occupies; 1 for moves,
// lines and unrecognised points.
int CA_PathSegmentLength(int kind);

class CCA_Path : public CCA_Object {
 public:
  CCA_Path() = default;
  CCA_Path(const CCA_Path& other) : CCA_Object(other), m_points(other.m_points) {}
  CCA_Path& operator=(const CCA_Path& other) {
    Copy(&other);
    return *this;
  }
  ~CCA_Path() override = default;

  int GetPointCount() const { return m_points.GetSize(); }
  bool IsEmpty() const { return m_points.GetSize() == 0; }
  // No bounds check: the caller keeps the index within the count.
  const CCA_PathPoint& GetPoint(int index) const { return m_points[index]; }
  const CCA_PathPoint* GetPoints() const { return m_points.GetData(); }
  void SetPoint(int index, float x, float y, int flags);
  // Resizes; new points are zero.
  void SetPointCount(int n);
  void Clear() { m_points.RemoveAll(); }

  void StartFigure(float x, float y);
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void QuadTo(float cx, float cy, float x, float y);
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void ArcTo(float rx, float ry, float rotation, int largeArc, int sweep, float x, float y);
  // Adds the close bit to the last point; nothing on an empty path.
  void ClosePath();
  // Move (left, top), lines (right, top), (right, bottom), (left, bottom),
  // the last one closing.
  void AppendRect(const CCA_RectF& rect);

  // The other path's points unchanged.
  void AppendPoints(const CCA_Path* other);
  // The other path's points, each then mapped by the matrix whatever its
  // kind (callers pass moves, lines and Bézier outlines only).
  void AppendPath(const CCA_Path* other, const CCA_Matrix* matrix = nullptr);
  void Copy(const CCA_Path* other);
  // Maps the path in place, segment by segment: arc radii scale by the
  // matrix's length scale, arc rotation and flags stay.
  void Transform(const CCA_Matrix* matrix);

  // Every point widens the box, control and arc parameter points
  // included; {0, 0, 0, 0} when empty.
  CCA_RectF GetBoundingBox() const;
  // 4 or 5 points whose sides all run along the axes (within 0.0001).
  bool IsRectangle() const;
  // IsRectangle of the path mapped by the matrix; rect receives the
  // normalised box of points 0 and 2.
  bool IsRect(const CCA_Matrix* matrix = nullptr, CCA_RectF* rect = nullptr) const;
  // A move and lines only, every point after the first lying on an edge of
  // the box of those points.
  bool IsBoxOutline() const;

 private:
  void Append(float x, float y, int flags);

  CCA_ArrayTemplate<CCA_PathPoint> m_points;
};
