/*
 * Checks how a path stores its segments as a flat list of flagged points, and how transforms and
 * shape queries read that list. A segment's kind sits in the flags of its first point, and the
 * points that follow within the same curve or arc carry 0, so code walking the list has to know
 * how many points each kind takes. Tables of cases build a path, either through the append calls
 * or point by point with FromPoints, and compare it with literal points or expected answers.
 */
#include "base/cca_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/cca_matrix.h"

namespace {

// One stored point. In the tables below MoveTo writes 0x100, LineTo 0x200, QuadTo 0x400, CubicTo
// 0x800 and ArcTo 0x1000; closing a figure adds 2 to its last point, turning 0x200 into 0x202.
struct Pt {
  float x, y;
  int flags;
};

std::vector<Pt> PointsOf(const CCA_Path& path) {
  std::vector<Pt> out;
  for (int i = 0; i < path.GetPointCount(); ++i)
    out.push_back({path.GetPoint(i).x, path.GetPoint(i).y, path.GetPoint(i).flags});
  return out;
}

void ExpectPoints(const std::vector<Pt>& expect, const CCA_Path& path, const std::string& name) {
  const std::vector<Pt> got = PointsOf(path);
  // A differing count stops here, before the loop could index past the end of got. It leaves just
  // this helper, so the caller goes on to its next case.
  ASSERT_EQ(expect.size(), got.size()) << name;
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_FLOAT_EQ(expect[i].x, got[i].x) << name << " point " << i;
    EXPECT_FLOAT_EQ(expect[i].y, got[i].y) << name << " point " << i;
    EXPECT_EQ(expect[i].flags, got[i].flags) << name << " point " << i;
  }
}

CCA_Path FromPoints(const std::vector<Pt>& points) {
  CCA_Path path;
  // The points must exist before SetPoint can fill them by index. Setting flags directly also
  // allows lists that the append calls would not lay out.
  path.SetPointCount(static_cast<int>(points.size()));
  for (size_t i = 0; i < points.size(); ++i)
    path.SetPoint(static_cast<int>(i), points[i].x, points[i].y, points[i].flags);
  return path;
}

TEST(CCA_Path, AppendOperationsLayOutTheirSegments) {
  struct Case {
    const char* name;
    std::function<void(CCA_Path&)> build;
    std::vector<Pt> expect;
  } cases[] = {
      {"close on empty", [](CCA_Path& p) { p.ClosePath(); }, {}},
      {"close keeps the kind",
       [](CCA_Path& p) {
         p.MoveTo(1, 2);
         p.LineTo(3, 4);
         p.ClosePath();
       },
       {{1, 2, 0x100}, {3, 4, 0x202}}},
      {"start figure", [](CCA_Path& p) { p.StartFigure(5, 6); }, {{5, 6, 0x101}}},
      {"quadratic", [](CCA_Path& p) { p.QuadTo(1, 2, 3, 4); }, {{1, 2, 0x400}, {3, 4, 0}}},
      {"cubic", [](CCA_Path& p) { p.CubicTo(1, 2, 3, 4, 5, 6); }, {{1, 2, 0x800}, {3, 4, 0}, {5, 6, 0}}},
      {"arc",
       [](CCA_Path& p) { p.ArcTo(7, 8, 0.5f, 1, 0, 9, 10); },
       {{7, 8, 0x1000}, {0.5f, 1, 0}, {0, 0, 0}, {9, 10, 0}}},
      {"rectangle",
       [](CCA_Path& p) { p.AppendRect(CCA_RectF(10, 20, 30, 40)); },
       {{10, 20, 0x100}, {30, 20, 0x200}, {30, 40, 0x200}, {10, 40, 0x202}}},
      {"append points and path under a matrix",
       [](CCA_Path& p) {
         CCA_Path other;
         other.MoveTo(1, 1);
         other.CubicTo(2, 2, 3, 3, 4, 4);
         p.AppendPoints(&other);
         CCA_Matrix scale(2, 0, 0, 2, 1, 0);
         // The matrix applies to the appended copy and not to the points already there: (1, 1)
         // becomes (2 * 1 + 1, 2 * 1) = (3, 2). The null path that follows adds nothing.
         p.AppendPath(&other, &scale);
         p.AppendPath(nullptr, &scale);
       },
       {{1, 1, 0x100}, {2, 2, 0x800}, {3, 3, 0}, {4, 4, 0}, {3, 2, 0x100}, {5, 4, 0x800}, {7, 6, 0}, {9, 8, 0}}},
      {"append to itself",
       [](CCA_Path& p) {
         p.MoveTo(1, 2);
         p.LineTo(3, 4);
         // Source and destination are the same list, so the copy has to stop at the two points
         // present at the start, giving four.
         p.AppendPoints(&p);
       },
       {{1, 2, 0x100}, {3, 4, 0x200}, {1, 2, 0x100}, {3, 4, 0x200}}},
      {"set point count grows with zeros",
       [](CCA_Path& p) {
         p.MoveTo(1, 1);
         p.SetPointCount(2);
       },
       {{1, 1, 0x100}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    CCA_Path path;
    c.build(path);
    ExpectPoints(c.expect, path, c.name);
  }
}

// An arc's four slots are treated differently. The first pair is scaled but not shifted, (3, 4) to
// (6, 8); the next two slots stay as they are; the end point gets the full matrix, (5, 6) to (20,
// 12). Scaling the middle slots like ordinary points would corrupt the arc.
TEST(CCA_Path, TransformIsKindAware) {
  CCA_Path path;
  path.MoveTo(1, 1);
  path.ArcTo(3, 4, 0.25f, 1, 1, 5, 6);
  path.QuadTo(1, 2, 3, 4);
  path.SetPointCount(path.GetPointCount() + 1);
  path.SetPoint(path.GetPointCount() - 1, 7, 7, 0x4000);  // unrecognised: left alone
  CCA_Matrix scale(2, 0, 0, 2, 10, 0);
  path.Transform(&scale);
  ExpectPoints({{12, 2, 0x100},
                {6, 8, 0x1000},
                {0.25f, 1, 0},
                {1, 0, 0},
                {20, 12, 0},
                {12, 4, 0x400},
                {16, 8, 0},
                {7, 7, 0x4000}},
               path, "transform");
  // A null matrix changes nothing, so x is still 12.
  path.Transform(nullptr);
  EXPECT_FLOAT_EQ(12, path.GetPoint(0).x);

  CCA_Path copy;
  copy.Copy(&path);
  EXPECT_EQ(path.GetPointCount(), copy.GetPointCount());
  CCA_Path assigned;
  assigned.MoveTo(0, 0);
  // Assignment replaces the existing point instead of adding to it.
  assigned = copy;
  EXPECT_EQ(path.GetPointCount(), assigned.GetPointCount());
}

TEST(CCA_Path, ShapeQueries) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    // A fifth point is accepted if it returns to the first within a small tolerance: 0.00005 away
    // passes, 0.001 does not.
    bool rectangle;
    // Spanned by the first and third points. In the flat case that gives x from 0 to 20, although
    // the fourth point reaches 30 and widens the bounding box.
    CCA_RectF rect;  // when a rectangle
    // Looser than a rectangle: points after the first must lie on an edge of the bounding box, so
    // a slanted side between two edges still passes. Three points are too few, and a curve rules
    // it out.
    bool boxOutline;
    // Control points count as well, so the box may be larger than the drawn curve: the quadratic
    // case reaches y = 100 through its control point.
    CCA_RectF bbox;
  } cases[] = {
      {"AppendRect",
       {{10, 20, 0x100}, {30, 20, 0x200}, {30, 40, 0x200}, {10, 40, 0x202}},
       true,
       {10, 20, 30, 40},
       true,
       {10, 20, 30, 40}},
      {"reversed corners normalise",
       {{30, 40, 0x101}, {10, 40, 0x200}, {10, 20, 0x200}, {30, 20, 0x200}},
       true,
       {10, 20, 30, 40},
       true,
       {10, 20, 30, 40}},
      {"flat rectangle on one line",
       {{0, 5, 0x100}, {10, 5, 0x200}, {20, 5, 0x200}, {30, 5, 0x200}},
       true,
       {0, 5, 20, 5},
       true,
       {0, 5, 30, 5}},
      {"five points closing on the first",
       {{0, 0, 0x100}, {4, 0, 0x200}, {4, 4, 0x200}, {0, 4, 0x200}, {0.00005f, 0, 0x200}},
       true,
       {0, 0, 4, 4},
       true,
       {0, 0, 4, 4}},
      {"five points missing the first",
       {{0, 0, 0x100}, {4, 0, 0x200}, {4, 4, 0x200}, {0, 4, 0x200}, {0.001f, 0, 0x200}},
       false,
       {},
       true,
       {0, 0, 4, 4}},
      {"slanted side",
       {{0, 0, 0x100}, {4, 1, 0x200}, {4, 4, 0x200}, {0, 4, 0x200}},
       false,
       {},
       true,
       {0, 0, 4, 4}},
      {"triangle",
       {{0, 0, 0x100}, {4, 0, 0x200}, {4, 4, 0x202}},
       false,
       {},
       false,
       {0, 0, 4, 4}},
      {"move and Bézier",
       {{0, 0, 0x100}, {4, 0, 0x800}, {4, 4, 0}, {0, 4, 0}},
       false,
       {},
       false,
       {0, 0, 4, 4}},
      {"quadratic control point widens the box",
       {{0, 0, 0x100}, {5, 100, 0x400}, {10, 0, 0}},
       false,
       {},
       false,
       {0, 0, 10, 100}},
      {"point inside the box is not on an edge",
       {{0, 0, 0x100}, {0, 0, 0x200}, {10, 0, 0x200}, {5, 5, 0x200}, {10, 10, 0x200}},
       false,
       {},
       false,
       {0, 0, 10, 10}},
      {"first point is not tested by the box outline",
       {{5, 5, 0x100}, {0, 0, 0x200}, {10, 0, 0x200}, {10, 10, 0x200}, {0, 10, 0x200}},
       false,
       {},
       true,
       {0, 0, 10, 10}},
      {"empty", {}, false, {}, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const CCA_Path path = FromPoints(c.points);
    EXPECT_EQ(c.rectangle, path.IsRectangle()) << c.name;
    CCA_RectF rect(-1, -1, -1, -1);
    // Without a matrix, IsRect has to agree with IsRectangle; the rectangle it fills in is
    // compared just when the answer is true.
    EXPECT_EQ(c.rectangle, path.IsRect(nullptr, &rect)) << c.name;
    if (c.rectangle) {
      EXPECT_EQ(c.rect, rect) << c.name;
    }
    EXPECT_EQ(c.boxOutline, path.IsBoxOutline()) << c.name;
    EXPECT_EQ(c.bbox, path.GetBoundingBox()) << c.name;
  }
}

TEST(CCA_Path, IsRectUnderAMatrix) {
  CCA_Path path;
  path.AppendRect(CCA_RectF(0, 0, 10, 5));
  CCA_RectF rect;
  // y becomes 20 - 2 * y, so 0 and 5 map to 20 and 10. The result comes back with its corners in
  // order, top 10 and bottom 20.
  CCA_Matrix flip(1, 0, 0, -2, 3, 20);
  EXPECT_TRUE(path.IsRect(&flip, &rect));
  EXPECT_EQ(CCA_RectF(3, 10, 13, 20), rect);
  // At 45 degrees the sides no longer follow the axes, so the answer is false, while the quarter
  // turn below keeps them aligned and passes.
  CCA_Matrix rotate45(0.7071f, 0.7071f, -0.7071f, 0.7071f, 0, 0);
  EXPECT_FALSE(path.IsRect(&rotate45, &rect));
  CCA_Matrix quarter(0, 1, -1, 0, 0, 0);
  EXPECT_TRUE(path.IsRect(&quarter, &rect));
  EXPECT_EQ(CCA_RectF(-5, 0, 0, 10), rect);
  EXPECT_EQ(4, path.GetPointCount()) << "the path itself is not changed";
}

}  // namespace
