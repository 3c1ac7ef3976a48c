/*
 * Fixes the conventions of the affine matrix: a point maps to x' = a*x + c*y + e and y' = b*x +
 * d*y + f, and Concat applies its argument after what the matrix already does. The remaining tests
 * build on this for rectangles, distances, inverses and fitting one rectangle to another.
 */
#include "base/cca_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CCA_Matrix, IdentityConcatAndTransform) {
  CCA_Matrix m;
  EXPECT_TRUE(m.IsIdentity());
  m.Concat(CCA_Matrix(2, 0, 0, 3, 0, 0));  // scale
  m.Translate(10, 20);
  EXPECT_EQ(CCA_Matrix(2, 0, 0, 3, 10, 20), m);
  EXPECT_FALSE(m.IsTranslateOnly());
  CCA_PointF p = m.TransformPoint(CCA_PointF(1, 1));
  EXPECT_EQ(CCA_PointF(12, 23), p);
  float x = 1, y = 2;
  m.TransformPoint(x, y);
  EXPECT_FLOAT_EQ(12, x);
  EXPECT_FLOAT_EQ(26, y);

  // Rotation by 90 degrees, then a translation: this followed by that.
  CCA_Matrix r(0, 1, -1, 0, 0, 0);
  r.Concat(1, 0, 0, 1, 5, 0);
  double dx = 1, dy = 0;
  r.TransformPoint(dx, dy);
  EXPECT_DOUBLE_EQ(5, dx);
  EXPECT_DOUBLE_EQ(1, dy);
  EXPECT_TRUE(CCA_Matrix(1, 0, 0, 1, 3, 4).IsTranslateOnly());
  EXPECT_FALSE(CCA_Matrix(1, 0, 0, 1, 3, 4).IsIdentity());
}

TEST(CCA_Matrix, TransformRectAndDistance) {
  CCA_Matrix rot(0, 1, -1, 0, 0, 0);
  // Here x' = -y and y' = x, so y from 2 to 4 becomes x from -4 to -2, with the corners put back
  // in order.
  EXPECT_EQ(CCA_RectF(-4, 1, -2, 3), rot.TransformRect(CCA_RectF(1, 2, 3, 4)));
  EXPECT_FLOAT_EQ(2.0f, CCA_Matrix(2, 0, 0, 2, 7, 7).TransformDistance(1));
  EXPECT_NEAR(std::sqrt(97.0f / 13.0f), CCA_Matrix(3, 0, 0, 2, 0, 0).TransformDistance(1), 1e-4f);
}

TEST(CCA_Matrix, InvertAndSingular) {
  CCA_Matrix m(2, 0, 0, 4, 6, 8);
  m.Invert();
  EXPECT_EQ(CCA_Matrix(0.5f, 0, 0, 0.25f, -3, -2), m);
  CCA_Matrix singular(1, 2, 2, 4, 5, 6);
  singular.Invert();
  // The determinant is 1 * 4 - 2 * 2 = 0, and a matrix without an inverse is left unchanged.
  EXPECT_EQ(CCA_Matrix(1, 2, 2, 4, 5, 6), singular);
}

TEST(CCA_Matrix, MatchRect) {
  CCA_Matrix m;
  m.MatchRect(CCA_RectF(0, 0, 100, 50), CCA_RectF(0, 0, 10, 5));
  EXPECT_EQ(CCA_Matrix(10, 0, 0, 10, 0, 0), m);
  // A zero-width source cannot give a ratio, so a stays 1 and e is 0 - 3 * 1 = -3; the height
  // still scales by 50 / 5 = 10.
  m.MatchRect(CCA_RectF(0, 0, 100, 50), CCA_RectF(3, 0, 3, 5));
  EXPECT_FLOAT_EQ(1, m.a) << "zero-width source";
  EXPECT_FLOAT_EQ(-3, m.e);
  EXPECT_FLOAT_EQ(10, m.d);
  EXPECT_FLOAT_EQ(0, m.f);
}

}  // namespace
