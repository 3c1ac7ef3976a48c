/*
 * Sets out the edge rules of the integer and float rectangles, which differ in what counts as
 * empty and in how results are reported. Operations overwrite the rectangle they are called on, so
 * the tests check both the return value and what is left in the receiver.
 */
#include "base/cca_rect.h"
#include "base/cca_rect_f.h"

#include <gtest/gtest.h>

namespace {

TEST(CCA_Rect, TwoArgumentIntersect) {
  CCA_Rect r(1, 2, 3, 4);
  EXPECT_EQ(1, r.Intersect(CCA_Rect(0, 0, 10, 10), CCA_Rect(10, 0, 20, 10)));
  EXPECT_EQ(CCA_Rect(10, 0, 10, 10), r) << "touching rectangles meet in a zero-width one";
  CCA_Rect kept(1, 2, 3, 4);
  // The left edge 11 lies past the right edge 10, so the call returns 0 and the receiver keeps its
  // old value.
  EXPECT_EQ(0, kept.Intersect(CCA_Rect(0, 0, 10, 10), CCA_Rect(11, 0, 20, 10)));
  EXPECT_EQ(CCA_Rect(1, 2, 3, 4), kept);
  EXPECT_EQ(1, r.Intersect(CCA_Rect(0, 0, 10, 10), CCA_Rect(5, 5, 20, 20)));
  EXPECT_EQ(CCA_Rect(5, 5, 10, 10), r);
}

TEST(CCA_Rect, OneArgumentIntersectUnionAndContains) {
  CCA_Rect r(0, 0, 10, 10);
  // Stricter than the two-argument form: a zero-width overlap fails here and clears the rectangle.
  EXPECT_FALSE(r.Intersect(CCA_Rect(10, 0, 20, 10)));
  EXPECT_EQ(CCA_Rect(0, 0, 0, 0), r);
  CCA_Rect s(0, 0, 10, 10);
  EXPECT_TRUE(s.Intersect(CCA_Rect(-5, 2, 5, 20)));
  EXPECT_EQ(CCA_Rect(0, 2, 5, 10), s);
  EXPECT_EQ(1, s.Union(CCA_Rect(0, 0, 1, 1), CCA_Rect(5, -3, 7, 2)));
  EXPECT_EQ(CCA_Rect(0, -3, 7, 2), s);
  // The left and top edges belong to the rectangle; the right edge, 7, does not.
  EXPECT_TRUE(s.Contains(0, -3));
  EXPECT_FALSE(s.Contains(7, 0));
  EXPECT_TRUE(CCA_Rect(0, 0, 0, 5).IsEmpty());
  s.Offset(1, 1);
  EXPECT_EQ(CCA_Rect(1, -2, 8, 3), s);
}

TEST(CCA_RectF, EmptyAndZero) {
  // One near-zero side is not enough for a float rectangle to be empty, unlike the integer one.
  EXPECT_FALSE(CCA_RectF(0, 0, 0, 5).IsEmpty());
  EXPECT_TRUE(CCA_RectF(1, 1, 1.00005f, 1.00005f).IsEmpty());
  EXPECT_TRUE(CCA_RectF(0, 0, 0.00005f, 0).IsZero());
  EXPECT_FALSE(CCA_RectF(0, 0, 0.001f, 0).IsZero());
}

TEST(CCA_RectF, RoundingAndOuterRects) {
  // Halves round away from zero: -0.5 to -1, -1.5 to -2 and 2.5 to 3.
  EXPECT_EQ(CCA_Rect(-1, -2, 3, 0), CCA_RectF(-0.5f, -1.5f, 2.5f, 0.49f).GetRoundRect());
  EXPECT_EQ(CCA_Rect(-1, 0, 3, 2), CCA_RectF(2.2f, 1.5f, -0.5f, 0.0f).GetOuterRect())
      << "normalised first";
  CCA_RectF r(5, 6, 1, 2);
  r.Normalize();
  EXPECT_EQ(CCA_RectF(1, 2, 5, 6), r);
}

TEST(CCA_RectF, IntersectAndUnion) {
  CCA_RectF r(0, 0, 10, 10);
  EXPECT_EQ(1, r.Intersect(CCA_RectF(5, 5, 15, 15)));
  EXPECT_EQ(CCA_RectF(5, 5, 10, 10), r);
  CCA_RectF apart(1, 1, 2, 2);
  EXPECT_EQ(0, apart.Intersect(CCA_RectF(0, 0, 1, 1), CCA_RectF(3, 3, 4, 4)));
  EXPECT_EQ(CCA_RectF(1, 1, 2, 2), apart);
  EXPECT_EQ(1, apart.Union(CCA_RectF(0, 0, 1, 1), CCA_RectF(3, 3, 4, 4)));
  EXPECT_EQ(CCA_RectF(0, 0, 4, 4), apart);
}

}  // namespace
