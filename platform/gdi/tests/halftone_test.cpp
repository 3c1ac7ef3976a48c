// HALFTONE stretching of true-colour pictures: every destination pixel is
// the average of the source area under it, weighted by coverage and rounded
// to the nearest value (halves up), whatever the two sizes are.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using gditest::Canvas;

// A bottom-up 24-bit DIB of random bytes, rows padded to four bytes.
struct Dib {
  int width, height;
  int pitch;
  std::vector<uint8_t> bits;
  BITMAPINFO info{};

  Dib(int w, int h, unsigned seed) : width(w), height(h), pitch((w * 3 + 3) / 4 * 4) {
    bits.resize(static_cast<size_t>(pitch) * h);
    std::mt19937 random(seed);
    for (uint8_t& b : bits) b = static_cast<uint8_t>(random());
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  }
  // Channel c (0 blue, 1 green, 2 red) of the pixel at (x, y) from the top.
  int At(int x, int y, int c) const {
    return bits[static_cast<size_t>(height - 1 - y) * pitch + static_cast<size_t>(x) * 3 + c];
  }
};

// The exactly rounded area average, straight from the definition: measured
// in units where a source pixel is dw (dh) long and a destination pixel sw
// (sh), each source pixel counts by the area it shares with the destination
// pixel.
COLORREF Expected(const Dib& src, int sx, int sy, int sw, int sh, int dw, int dh, int x, int y) {
  int64_t sum[3] = {0, 0, 0};
  const int64_t x0 = int64_t{x} * sw, x1 = x0 + sw, y0 = int64_t{y} * sh, y1 = y0 + sh;
  for (int j = static_cast<int>(y0 / dh); j < sh && int64_t{j} * dh < y1; ++j)
    for (int i = static_cast<int>(x0 / dw); i < sw && int64_t{i} * dw < x1; ++i) {
      const int64_t ox = std::min<int64_t>(x1, int64_t{i + 1} * dw) - std::max<int64_t>(x0, int64_t{i} * dw);
      const int64_t oy = std::min<int64_t>(y1, int64_t{j + 1} * dh) - std::max<int64_t>(y0, int64_t{j} * dh);
      if (ox <= 0 || oy <= 0) continue;
      for (int c = 0; c < 3; ++c) sum[c] += ox * oy * src.At(sx + i, sy + j, c);
    }
  const int64_t area = int64_t{sw} * sh;
  auto round = [&](int64_t v) { return static_cast<int>((2 * v + area) / (2 * area)); };
  return RGB(round(sum[2]), round(sum[1]), round(sum[0]));
}

struct Case {
  const char* name;
  int width, height;    // the source picture
  int sx, sy, sw, sh;   // the rectangle taken, from its top-left corner
  int dw, dh;           // the size it is stretched to
};

TEST(Halftone, EveryPixelIsTheRoundedAverageOfItsArea) {
  const Case cases[] = {
      {"shrink by a whole factor", 12, 8, 0, 0, 12, 8, 4, 2},
      {"shrink by a fraction", 37, 23, 0, 0, 37, 23, 10, 7},
      {"preview-like fraction", 78, 58, 0, 0, 78, 58, 20, 15},
      {"enlarge", 5, 3, 0, 0, 5, 3, 13, 8},
      {"shrink one way, enlarge the other", 19, 4, 0, 0, 19, 4, 6, 11},
      {"part of the picture", 30, 20, 7, 3, 17, 11, 5, 4},
      {"one pixel", 9, 9, 4, 4, 1, 1, 3, 2},
      {"a camera frame, shrunk in bands side by side", 1500, 1100, 0, 0, 1500, 1100, 641, 479},
      {"part of a camera frame", 1500, 1100, 11, 5, 1480, 1090, 203, 211},
  };
  unsigned seed = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Dib src(k.width, k.height, seed++);
    for (int bpp : {24, 32}) {
      Canvas dst(k.dw + 2, k.dh + 2, bpp, RGB(1, 2, 3));
      SetStretchBltMode(dst.dc(), HALFTONE);
      // The DIB's source rectangle counts from its lower-left corner.
      const int fromBottom = k.height - k.sy - k.sh;
      ASSERT_EQ(StretchDIBits(dst.dc(), 1, 1, k.dw, k.dh, k.sx, fromBottom, k.sw, k.sh, src.bits.data(),
                              &src.info, DIB_RGB_COLORS, SRCCOPY),
                k.sh);
      for (int y = 0; y < k.dh; ++y)
        for (int x = 0; x < k.dw; ++x)
          ASSERT_EQ(dst.At(x + 1, y + 1), Expected(src, k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, x, y))
              << bpp << " bits, pixel " << x << "," << y;
      // Nothing outside the destination rectangle is touched.
      EXPECT_EQ(dst.At(0, 0), RGB(1, 2, 3));
      EXPECT_EQ(dst.At(k.dw + 1, k.dh + 1), RGB(1, 2, 3));
    }
  }
}

TEST(Halftone, AnExactHalfRoundsUp) {
  // Four pixels into three: the first covers all of pixel 0 and a third of
  // pixel 1, so 0 and 2 average to exactly 0.5.
  Canvas row(4, 1);
  const COLORREF pixels[] = {RGB(0, 0, 0), RGB(2, 2, 2), RGB(2, 2, 2), RGB(0, 0, 0)};
  for (int x = 0; x < 4; ++x) row.image().SetPixel(x, 0, pixels[x]);
  Canvas three(3, 1);
  SetStretchBltMode(three.dc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(three.dc(), 0, 0, 3, 1, row.dc(), 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(three.At(0, 0), RGB(1, 1, 1));
  EXPECT_EQ(three.At(1, 0), RGB(2, 2, 2));
  EXPECT_EQ(three.At(2, 0), RGB(1, 1, 1));
}

TEST(Halftone, AFlatPictureStaysFlatAtAnySize) {
  Canvas src(41, 29, 24, RGB(200, 117, 9));
  for (int w : {1, 7, 40, 41, 90})
    for (int h : {1, 13, 29, 61}) {
      Canvas dst(w, h, 32, 0);
      SetStretchBltMode(dst.dc(), HALFTONE);
      ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, w, h, src.dc(), 0, 0, 41, 29, SRCCOPY));
      EXPECT_EQ(dst.Count(RGB(200, 117, 9)), w * h) << w << "x" << h;
    }
}

TEST(Halftone, ARectangleReachingOutsideTheSourceAveragesWhatLiesInside) {
  Canvas src(4, 4, 24, RGB(200, 0, 0));
  src.image().SetPixel(0, 0, RGB(0, 0, 100));
  Canvas dst(6, 2, 24, RGB(9, 9, 9));
  SetStretchBltMode(dst.dc(), HALFTONE);
  // Source columns -5 .. 6 onto six pixels, two columns and two rows each:
  // the first two pixels lie wholly outside, the third straddles the left
  // edge, the fifth the right one, and the sixth lies outside again.
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 6, 2, src.dc(), -5, 0, 12, 4, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(dst.At(1, 1), RGB(9, 9, 9));
  EXPECT_EQ(dst.At(2, 0), RGB(100, 0, 50));  // column 0 only: one blue, one red
  EXPECT_EQ(dst.At(3, 0), RGB(200, 0, 0));
  EXPECT_EQ(dst.At(4, 1), RGB(200, 0, 0));   // column 3 only
  EXPECT_EQ(dst.At(5, 1), RGB(9, 9, 9));
}

}  // namespace
