/*
 * Runs paths through CA_AppendOutline and checks the resulting vertices by geometry, such as
 * distance from a centre or the direction of turn, rather than against stored point lists.
 * Vertices collects the points of one path from an agg::path_storage, and ArcPath supplies arcs
 * that start at the origin. Closing commands are lost in that collection, so the last test walks a
 * storage itself to count them.
 */
#include "base/raster/ca_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/cca_matrix.h"
#include "base/cca_path.h"

namespace {

struct Vertex {
  double x, y;
  unsigned cmd;
};

// The storage is rewound first because vertex(&x, &y) reads on from a current position. Commands
// that carry no point, such as end_poly, are filtered out.
std::vector<Vertex> Vertices(const CCA_Path& path, const CCA_Matrix* matrix = nullptr) {
  agg::path_storage storage;
  CA_AppendOutline(path, matrix, CA_ApproxScale(matrix), storage);
  std::vector<Vertex> out;
  storage.rewind(0);
  double x, y;
  unsigned cmd;
  while (!agg::is_stop(cmd = storage.vertex(&x, &y)))
    if (agg::is_vertex(cmd)) out.push_back({x, y, cmd});
  return out;
}

CCA_Path ArcPath(float rx, float ry, int largeArc, int sweep, float x, float y) {
  CCA_Path path;
  path.MoveTo(0, 0);
  path.ArcTo(rx, ry, 0, largeArc, sweep, x, y);
  return path;
}

TEST(CA_Outline, ArcsThatDegenerate) {
  EXPECT_EQ(1u, Vertices(ArcPath(3, 3, 0, 1, 0, 0)).size()) << "end equals start: nothing added";
  const std::vector<Vertex> line = Vertices(ArcPath(0, 3, 0, 1, 10, 4));
  ASSERT_EQ(2u, line.size()) << "a zero radius gives a straight line";
  EXPECT_DOUBLE_EQ(10, line[1].x);
  EXPECT_DOUBLE_EQ(4, line[1].y);
}

TEST(CA_Outline, RadiiTooSmallAreEnlarged) {
  for (int sweep : {0, 1}) {
    // A chord of 10 needs a radius of at least 5, so radius 2 has to grow to 5, which puts the
    // centre at the chord's middle, (5, 0).
    const std::vector<Vertex> v = Vertices(ArcPath(2, 2, 0, sweep, 10, 0));
    ASSERT_GT(v.size(), 10u);
    double extreme = 0;
    for (const Vertex& p : v) {
      EXPECT_NEAR(5.0, std::hypot(p.x - 5, p.y), 0.05) << "on the circle of radius 5 about (5, 0)";
      if (std::fabs(p.y) > std::fabs(extreme)) extreme = p.y;
    }
    EXPECT_NEAR(5.0, std::fabs(extreme), 0.05) << "a half circle through (5, +-5)";
    // Sweep 1 turns towards growing angles: with y growing downwards the
    // half circle from (0, 0) to (10, 0) passes above, through (5, -5).
    if (sweep == 1) {
      EXPECT_LT(extreme, 0);
    } else {
      EXPECT_GT(extreme, 0);
    }
    EXPECT_NEAR(10, v.back().x, 1e-6);
    EXPECT_NEAR(0, v.back().y, 1e-6);
  }
}

TEST(CA_Outline, QuarterArcTurnsOneWayInSmallSteps) {
  // From (10, 0) to (0, 10) around (0, 0).
  CCA_Path path;
  path.MoveTo(10, 0);
  path.ArcTo(10, 10, 0, 0, 1, 0, 10);
  const std::vector<Vertex> v = Vertices(path);
  ASSERT_GT(v.size(), 18u) << "at least one vertex per 5 degrees";
  const double step = 5 * M_PI / 180 + 1e-9;
  // The angles stay between 0 and 90 degrees, so atan2 never wraps and plain differences are
  // enough.
  for (size_t i = 1; i < v.size(); ++i) {
    const double a0 = std::atan2(v[i - 1].y, v[i - 1].x), a1 = std::atan2(v[i].y, v[i].x);
    EXPECT_GE(a1 - a0, -1e-9) << "vertex " << i;
    EXPECT_LE(a1 - a0, step) << "vertex " << i;
    EXPECT_NEAR(10, std::hypot(v[i].x, v[i].y), 0.01);
  }
}

TEST(CA_Outline, SegmentsMappedAndClosed) {
  CCA_Path path;
  path.MoveTo(1, 1);
  path.LineTo(2, 1);
  path.CubicTo(3, 1, 3, 2, 2, 2);
  path.ClosePath();
  path.MoveTo(NAN, 0);  // dropped
  path.LineTo(5, INFINITY);
  CCA_Matrix scale(10, 0, 0, 10, 0, 0);
  const std::vector<Vertex> v = Vertices(path, &scale);
  ASSERT_GE(v.size(), 4u);
  EXPECT_DOUBLE_EQ(10, v[0].x);
  EXPECT_DOUBLE_EQ(20, v[1].x);
  // The last vertex is the curve's end (2, 2) times 10, which also shows that the non-finite
  // points after it added nothing.
  EXPECT_NEAR(20, v.back().x, 1e-9);
  EXPECT_NEAR(20, v.back().y, 1e-9);
  for (const Vertex& p : v) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  agg::path_storage storage;
  CA_AppendOutline(path, &scale, 10, storage);
  unsigned closes = 0;
  for (unsigned i = 0; i < storage.total_vertices(); ++i) {
    double x, y;
    if (agg::is_end_poly(storage.vertex(i, &x, &y))) ++closes;
  }
  EXPECT_EQ(1u, closes);
}

}  // namespace
