// Stretching and affine transformation, sampling at pixel centres:
// bilinear, or the nearest source pixel for 1-bit and greatly enlarged
// images. The mask formats resample as their indexed twins (1 like 2, 3
// like 4).
#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/cca_dib.h"
#include "base/cca_dib_compositor.h"
#include "base/cca_matrix.h"

namespace {

// Channels interpolated per pixel: 1 for the 1- and 8-bit formats (the bit
// or the index), 3 for B, G, R, 4 for format 7.
int Channels(int format) {
  switch (format) {
    case CA_DIB_RGB:
    case CA_DIB_RGB32:
      return 3;
    case CA_DIB_ARGB:
      return 4;
    default:
      return 1;
  }
}

// Reads the channels of pixel x of a row.
inline void ReadPixel(const uint8_t* row, int x, int bpp, int channels, int out[4]) {
  if (bpp == 1) {
    out[0] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    return;
  }
  const uint8_t* p = row + static_cast<size_t>(x) * (bpp / 8);
  for (int c = 0; c < channels; ++c) out[c] = p[c];
}

inline void WritePixel(uint8_t* row, int x, int format, int bpp, int channels, const int v[4]) {
  if (bpp == 1) {
    if (v[0]) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    return;
  }
  uint8_t* p = row + static_cast<size_t>(x) * (bpp / 8);
  for (int c = 0; c < channels; ++c) p[c] = static_cast<uint8_t>(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
  if (format == CA_DIB_RGB32) p[3] = 255;
}

inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void CopyPalette(const CCA_Dib& from, CCA_Dib* to) {
  if (from.GetPaletteTable()) to->SetPalette(from.GetPaletteTable(), from.GetPaletteSize());
}

// Whether a resampling keeps pixels sharp (each target pixel takes the
// source pixel its centre falls in) rather than interpolating between
// neighbours: 1-bit images always, as PDF renderers draw them, and images
// enlarged four times or more on either axis, where interpolation would
// only blur their edges over several device pixels (a QR code's modules,
// a scanned form's lines).
bool KeepsPixelsSharp(int format, double scaleX, double scaleY) {
  if (format == CA_DIB_MASK1 || format == CA_DIB_INDEX1) return true;
  return std::floor(scaleX) >= 4 || std::floor(scaleY) >= 4;
}

// Where target pixel t of `count` pixels samples a source run of `length`
// pixels, centre to centre: the source position (t + 1/2) * length / count
// - 1/2 as a whole pixel and a fraction of `2 * count`. Positions left of the
// first centre take the first pixel.
inline void CentreSample(int64_t t, int64_t length, int64_t count, int64_t* pixel, int64_t* fraction) {
  const int64_t n = (2 * t + 1) * length - count;
  if (n < 0) {
    *pixel = 0;
    *fraction = 0;
    return;
  }
  *pixel = n / (2 * count);
  *fraction = n % (2 * count);
}

}  // namespace

CCA_Dib* CCA_DibCompositor::StretchTo(int width, int height, const CCA_Rect* clip) const {
  if (!m_dib->GetBuffer()) return nullptr;
  CCA_Rect area;
  if (!ClipRect(clip, &area) || area.IsEmpty()) return nullptr;
  const int format = m_dib->GetFormat(), bpp = m_dib->GetBPP(), channels = Channels(format);
  std::unique_ptr<CCA_Dib> out(new CCA_Dib());
  if (!out->Create(width, height, format)) return nullptr;
  const int64_t w = area.Width(), h = area.Height(), W = width, H = height;
  const bool sharp = KeepsPixelsSharp(format, double(W) / w, double(H) / h);
  // Pixel centres map to pixel centres: the picture neither moves by half
  // a source pixel nor loses its last row and column.
  const int64_t DX = 2 * W, DY = 2 * H, DXY = DX * DY;
  std::vector<int> sx(width), sx1(width);
  std::vector<int64_t> fx(width);
  for (int x = 0; x < width; ++x) {
    int64_t pixel, fraction;
    if (sharp) {
      pixel = std::min<int64_t>(w - 1, ((2 * x + 1) * w) / DX);
      fraction = 0;
    } else {
      CentreSample(x, w, W, &pixel, &fraction);
    }
    sx[x] = static_cast<int>(area.left + pixel);
    fx[x] = fraction;
    sx1[x] = sx[x] + 1 < area.right ? sx[x] + 1 : sx[x];
  }
  int p00[4], p10[4], p01[4], p11[4], v[4];
  for (int y = 0; y < height; ++y) {
    int64_t row, fy;
    if (sharp) {
      row = std::min<int64_t>(h - 1, ((2 * y + 1) * h) / DY);
      fy = 0;
    } else {
      CentreSample(y, h, H, &row, &fy);
    }
    const int sy = static_cast<int>(area.top + row);
    const int sy1 = sy + 1 < area.bottom ? sy + 1 : sy;
    const uint8_t* r0 = m_dib->GetScanline(sy);
    const uint8_t* r1 = m_dib->GetScanline(sy1);
    uint8_t* dst = out->GetScanline(y);
    for (int x = 0; x < width; ++x) {
      ReadPixel(r0, sx[x], bpp, channels, p00);
      if (sharp) {
        WritePixel(dst, x, format, bpp, channels, p00);
        continue;
      }
      ReadPixel(r0, sx1[x], bpp, channels, p10);
      ReadPixel(r1, sx[x], bpp, channels, p01);
      ReadPixel(r1, sx1[x], bpp, channels, p11);
      for (int c = 0; c < channels; ++c) {
        const int64_t sum = (p01[c] - p00[c]) * fy * DX + (p10[c] - p00[c]) * fx[x] * DY +
                            (p11[c] - p10[c] - p01[c] + p00[c]) * fx[x] * fy + DXY / 2;
        v[c] = static_cast<int>(p00[c] + FloorDiv(sum, DXY));
      }
      WritePixel(dst, x, format, bpp, channels, v);
    }
  }
  CopyPalette(*m_dib, out.get());
  return out.release();
}

CCA_Dib* CCA_DibCompositor::TransformTo(const CCA_Matrix& matrix, int* leftTop, const CCA_Rect* clip) const {
  if (!m_dib->GetBuffer()) return nullptr;
  CCA_Rect area;
  if (!ClipRect(clip, &area) || area.IsEmpty()) return nullptr;
  const float xs[4] = {float(area.left), float(area.right), float(area.left), float(area.right)};
  const float ys[4] = {float(area.top), float(area.top), float(area.bottom), float(area.bottom)};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    float px = xs[i], py = ys[i];
    matrix.TransformPoint(px, py);
    if (!std::isfinite(px) || !std::isfinite(py)) return nullptr;
    const double rx = std::round(double(px)), ry = std::round(double(py));
    if (i == 0 || rx < minX) minX = rx;
    if (i == 0 || rx > maxX) maxX = rx;
    if (i == 0 || ry < minY) minY = ry;
    if (i == 0 || ry > maxY) maxY = ry;
  }
  if (minX < INT32_MIN || minY < INT32_MIN || maxX > INT32_MAX || maxY > INT32_MAX) return nullptr;
  const int left = static_cast<int>(minX), top = static_cast<int>(minY);
  const int64_t width = static_cast<int64_t>(maxX - minX), height = static_cast<int64_t>(maxY - minY);
  const int format = m_dib->GetFormat(), bpp = m_dib->GetBPP(), channels = Channels(format);
  if (!CA_DibSizeFits(width, height, format)) return nullptr;
  std::unique_ptr<CCA_Dib> out(new CCA_Dib());
  if (!out->Create(static_cast<int>(width), static_cast<int>(height), format)) return nullptr;

  CCA_Matrix inverse = matrix;
  inverse.Invert();
  const bool sharp = KeepsPixelsSharp(format, std::hypot(double(matrix.a), double(matrix.b)),
                                      std::hypot(double(matrix.c), double(matrix.d)));
  // Background of points that fall outside the source.
  int background[4] = {0, 0, 0, 0};
  switch (format) {
    case CA_DIB_INDEX1:
      background[0] = m_dib->GetPaletteEntry(1) ? 1 : 0;
      break;
    case CA_DIB_INDEX8:
      background[0] = m_dib->GetPaletteEntry(0) ? 0 : 255;
      break;
    case CA_DIB_RGB:
    case CA_DIB_RGB32:
    case CA_DIB_ARGB:
      background[0] = background[1] = background[2] = 255;
      break;
    default:
      break;
  }
  int p00[4], p10[4], p01[4], p11[4], v[4];
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = out->GetScanline(y);
    for (int x = 0; x < width; ++x) {
      // Pixel centres map to pixel centres, so quarter turns move whole
      // pixels and the edges keep their rows and columns.
      float u = static_cast<float>(x + left) + 0.5f, t = static_cast<float>(y + top) + 0.5f;
      inverse.TransformPoint(u, t);
      if (!(u >= float(area.left) && t >= float(area.top) && u < float(area.right) && t < float(area.bottom))) {
        WritePixel(dst, static_cast<int>(x), format, bpp, channels, background);
        continue;
      }
      if (sharp) {
        ReadPixel(m_dib->GetScanline(static_cast<int>(t)), static_cast<int>(u), bpp, channels, p00);
        WritePixel(dst, static_cast<int>(x), format, bpp, channels, p00);
        continue;
      }
      u -= 0.5f;
      t -= 0.5f;
      int sx = static_cast<int>(std::floor(u)), sy = static_cast<int>(std::floor(t));
      float fx = u - sx, fy = t - sy;
      if (sx < area.left) sx = area.left, fx = 0;
      if (sy < area.top) sy = area.top, fy = 0;
      const float fxy = fx * fy;
      const int sx1 = sx + 1 < area.right ? sx + 1 : sx, sy1 = sy + 1 < area.bottom ? sy + 1 : sy;
      const uint8_t* r0 = m_dib->GetScanline(sy);
      const uint8_t* r1 = m_dib->GetScanline(sy1);
      ReadPixel(r0, sx, bpp, channels, p00);
      ReadPixel(r0, sx1, bpp, channels, p10);
      ReadPixel(r1, sx, bpp, channels, p01);
      ReadPixel(r1, sx1, bpp, channels, p11);
      for (int c = 0; c < channels; ++c) {
        const long double sum = static_cast<long double>(p00[c]) +
                                static_cast<long double>(p10[c] - p00[c]) * fx +
                                static_cast<long double>(p01[c] - p00[c]) * fy +
                                static_cast<long double>(p11[c] - p10[c] - p01[c] + p00[c]) * fxy + 0.5L;
        v[c] = static_cast<int>(sum);
      }
      WritePixel(dst, static_cast<int>(x), format, bpp, channels, v);
    }
  }
  if (leftTop) {
    leftTop[0] = left;
    leftTop[1] = top;
  }
  CopyPalette(*m_dib, out.get());
  return out.release();
}
