// Synthetic paths and the matrix and rectangle helpers.
#include <gtest/gtest.h>

#include <vector>

#include "pdf/engine/pdf_page.h"

namespace {

using pdf_engine::Matrix;
using pdf_engine::Path;
using pdf_engine::Rect;

std::vector<int> Flags(const Path& path) {
  std::vector<int> flags;
  for (const auto& p : path.points()) flags.push_back(p.flag);
  return flags;
}

TEST(PdfPath, FlagsFollowTheFigure) {
  Path triangle;
  triangle.MoveTo(0, 0);
  triangle.LineTo(10, 0);
  triangle.LineTo(10, 10);
  triangle.Close();
  EXPECT_EQ(Flags(triangle), std::vector<int>({6, 2, 2, 3}));
  EXPECT_EQ(triangle.points().back().x, 0);

  // back on the start by a line: that line closes
  Path square;
  square.MoveTo(0, 0);
  square.LineTo(1, 0);
  square.LineTo(0, 0);
  square.Close();
  EXPECT_EQ(Flags(square), std::vector<int>({6, 2, 3}));

  // back on the start by a curve: a close point of its own
  Path loop;
  loop.MoveTo(0, 0);
  loop.CurveTo(1, 0, 1, 1, 0, 0);
  loop.Close();
  loop.Close();  // twice changes nothing
  EXPECT_EQ(Flags(loop), std::vector<int>({6, 4, 4, 4, 1}));

  // after a close, drawing on starts a new figure at the old start
  loop.LineTo(5, 5);
  EXPECT_EQ(Flags(loop), std::vector<int>({6, 4, 4, 4, 1, 6, 2}));
  EXPECT_EQ(loop.points()[5].x, 0);
}

TEST(PdfPath, StrayPointsAreTidied) {
  Path path;
  path.LineTo(3, 4);  // no pen yet: only places it
  path.MoveTo(5, 6);  // a move after a move replaces it
  path.LineTo(7, 8);
  EXPECT_EQ(Flags(path), std::vector<int>({6, 2}));
  EXPECT_EQ(path.points()[0].x, 5);
  Path empty;
  empty.Close();
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(empty.Bounds().Empty());
}

TEST(PdfPath, RectanglesAreToldApart) {
  Path rect;
  rect.AppendRect(1, 2, 3, 4);
  EXPECT_EQ(Flags(rect), std::vector<int>({6, 2, 2, 2, 3}));
  Rect r;
  ASSERT_TRUE(rect.IsRect(&r));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 2);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.top, 6);

  Path open_rect;  // four corners, not closed: still a rectangle to fill
  open_rect.MoveTo(0, 0);
  open_rect.LineTo(2, 0);
  open_rect.LineTo(2, 2);
  open_rect.LineTo(0, 2);
  EXPECT_TRUE(open_rect.IsRect(nullptr));

  Path triangle;
  triangle.MoveTo(0, 0);
  triangle.LineTo(2, 0);
  triangle.LineTo(2, 2);
  triangle.Close();
  EXPECT_FALSE(triangle.IsRect(nullptr));

  // a rotated square is no axis-aligned rectangle
  EXPECT_FALSE(rect.Transformed({0.6, 0.8, -0.8, 0.6, 0, 0}).IsRect(nullptr));
  Path flat;
  flat.AppendRect(0, 0, 5, 0);
  EXPECT_FALSE(flat.IsRect(nullptr));
}

TEST(PdfMatrix, ConcatTransformAndInvert) {
  Matrix scale{2, 0, 0, 3, 0, 0}, move{1, 0, 0, 1, 10, 20};
  Matrix m = pdf_engine::Concat(scale, move);  // scale first
  double x = 1, y = 1;
  pdf_engine::TransformPoint(m, &x, &y);
  EXPECT_DOUBLE_EQ(x, 12);
  EXPECT_DOUBLE_EQ(y, 23);

  Matrix inv;
  ASSERT_TRUE(pdf_engine::Invert(m, &inv));
  pdf_engine::TransformPoint(inv, &x, &y);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  EXPECT_FALSE(pdf_engine::Invert({0, 0, 0, 0, 1, 1}, &inv));

  Rect r = pdf_engine::TransformRect({0, 1, -1, 0, 0, 0}, {0, 0, 2, 1});
  EXPECT_DOUBLE_EQ(r.left, -1);
  EXPECT_DOUBLE_EQ(r.bottom, 0);
  EXPECT_DOUBLE_EQ(r.right, 0);
  EXPECT_DOUBLE_EQ(r.top, 2);

  EXPECT_TRUE(pdf_engine::Intersect({0, 0, 1, 1}, {2, 2, 3, 3}).Empty());
  Rect u = pdf_engine::Union({0, 0, 1, 1}, {2, 2, 3, 3});
  EXPECT_DOUBLE_EQ(u.right, 3);
  EXPECT_DOUBLE_EQ(u.left, 0);
}

}  // namespace
