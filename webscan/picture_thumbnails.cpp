#include "picture_thumbnails.h"

#include "file_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora {
namespace {

void FillWhite(w32::Image* picture) {
  for (int y = 0; y < picture->GetHeight(); ++y)
    std::memset(picture->GetPixelAddress(0, y), 0xFF, picture->GetStride());
}

// Catmull-Rom weights.
double Cubic(double x) {
  x = std::fabs(x);
  if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
  if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
  return 0;
}

// The source as 8-bit BGR rows, whatever its depth.
std::vector<uint8_t> ToBgr(const w32::Image& source) {
  int w = source.GetWidth(), h = source.GetHeight();
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  bool direct = source.GetBPP() == 24 || source.GetBPP() == 32;
  int step = source.GetBPP() / 8;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(source.GetPixelAddress(0, y));
    uint8_t* out = &bgr[static_cast<size_t>(y) * w * 3];
    for (int x = 0; x < w; ++x) {
      if (direct) {
        std::memcpy(out + x * 3, row + x * step, 3);
      } else {
        COLORREF c = source.GetPixel(x, y);
        out[x * 3] = GetBValue(c), out[x * 3 + 1] = GetGValue(c), out[x * 3 + 2] = GetRValue(c);
      }
    }
  }
  return bgr;
}

// Draws `source` scaled to dw x dh at (x0, y0) of the 24-bit `canvas`.
void DrawBicubic(const w32::Image& source, w32::Image* canvas, int x0, int y0, int dw, int dh) {
  int sw = source.GetWidth(), sh = source.GetHeight();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  std::vector<uint8_t> bgr = ToBgr(source);
  double fx = static_cast<double>(sw) / dw, fy = static_cast<double>(sh) / dh;
  // Shrinking widens the kernel so every source pixel counts.
  double kx = std::max(1.0, fx), ky = std::max(1.0, fy);
  for (int y = 0; y < dh; ++y) {
    int ty = y0 + y;
    if (ty < 0 || ty >= canvas->GetHeight()) continue;
    double cy = (y + 0.5) * fy - 0.5;
    int ylo = static_cast<int>(std::floor(cy - 2 * ky)) + 1, yhi = static_cast<int>(std::floor(cy + 2 * ky));
    uint8_t* row = static_cast<uint8_t*>(canvas->GetPixelAddress(0, ty));
    for (int x = 0; x < dw; ++x) {
      int tx = x0 + x;
      if (tx < 0 || tx >= canvas->GetWidth()) continue;
      double cx = (x + 0.5) * fx - 0.5;
      int xlo = static_cast<int>(std::floor(cx - 2 * kx)) + 1, xhi = static_cast<int>(std::floor(cx + 2 * kx));
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int sy = ylo; sy <= yhi; ++sy) {
        double wy = Cubic((sy - cy) / ky);
        if (wy == 0) continue;
        const uint8_t* srow = &bgr[static_cast<size_t>(std::clamp(sy, 0, sh - 1)) * sw * 3];
        for (int sx = xlo; sx <= xhi; ++sx) {
          double wgt = wy * Cubic((sx - cx) / kx);
          if (wgt == 0) continue;
          const uint8_t* p = srow + std::clamp(sx, 0, sw - 1) * 3;
          sum[0] += wgt * p[0], sum[1] += wgt * p[1], sum[2] += wgt * p[2];
          weight += wgt;
        }
      }
      for (int c = 0; c < 3; ++c)
        row[tx * 3 + c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c] / weight), 0L, 255L));
    }
  }
}

}  // namespace

void DrawDocumentIcon(w32::Image* out) {
  out->Create(32, -32, 24);
  FillWhite(out);
  const COLORREF edge = RGB(96, 96, 96), line = RGB(64, 96, 192);
  for (int y = 2; y < 30; ++y)
    for (int x = 5; x < 27; ++x) {
      bool corner = x - 19 > y - 2;  // the folded corner is cut away
      if (corner) continue;
      bool border = x == 5 || y == 29 || y == 2 || x == 26 || x - 19 == y - 2;
      if (border) out->SetPixel(x, y, edge);
      else if (y > 10 && y % 4 == 0 && x > 8 && x < 23) out->SetPixel(x, y, line);
    }
}

bool RenderThumbnail(const std::wstring& file, int width, int height, w32::Image* out) {
  if (!out->Create(width, -height, 24)) return false;
  FillWhite(out);
  w32::Image source;
  if (IsPictureFile(file)) {
    if (FAILED(source.Load(file.c_str()))) return true;
  } else {
    DrawDocumentIcon(&source);
  }
  out->SetResolution(source.GetHorizontalResolution(), source.GetVerticalResolution());
  int w = source.GetWidth(), h = source.GetHeight();
  if (w <= 0 || h <= 0) return true;
  double sx = static_cast<double>(width) / w, sy = static_cast<double>(height) / h;
  double scale;
  int x0 = 0, y0 = 0;
  if (sx > sy) {
    scale = sy;
    x0 = static_cast<int>((width - w * sy) / 2);
  } else {
    scale = sx;
    y0 = static_cast<int>((height - h * sx) / 2);
  }
  DrawBicubic(source, out, x0, y0, static_cast<int>(w * scale), static_cast<int>(h * scale));
  return true;
}

bool RotateQuarter(const w32::Image& source, int type, w32::Image* out) {
  int w = source.GetWidth(), h = source.GetHeight();
  bool turn = type == 1 || type == 2;
  int bpp = source.GetBPP() == 32 ? 32 : 24;
  if (!out->Create(turn ? h : w, turn ? -w : -h, bpp)) return false;
  out->SetResolution(turn ? source.GetVerticalResolution() : source.GetHorizontalResolution(),
                     turn ? source.GetHorizontalResolution() : source.GetVerticalResolution());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = source.GetPixel(x, y);
      if (type == 1) out->SetPixel(y, w - 1 - x, c);       // counter-clockwise
      else if (type == 2) out->SetPixel(h - 1 - y, x, c);  // clockwise
      else out->SetPixel(x, y, c);
    }
  return true;
}

}  // namespace velmora
