#include "picture_thumbnails.h"

#include "file_helpers.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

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

// Per output position: the first source index and the normalised weights
// of the cubic kernel, widened when shrinking so every source pixel counts.
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

Taps MakeTaps(int source, int dest) {
  Taps taps;
  double f = static_cast<double>(source) / dest, k = std::max(1.0, f);
  for (int i = 0; i < dest; ++i) {
    double centre = (i + 0.5) * f - 0.5;
    int lo = static_cast<int>(std::floor(centre - 2 * k)) + 1;
    int hi = static_cast<int>(std::floor(centre + 2 * k));
    std::vector<float> w;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      double v = Cubic((s - centre) / k);
      w.push_back(static_cast<float>(v));
      sum += v;
    }
    for (auto& v : w) v = static_cast<float>(v / sum);
    taps.first.push_back(lo);
    taps.weights.push_back(std::move(w));
  }
  return taps;
}

// Draws `source` scaled to dw x dh at (x0, y0) of the 24-bit `canvas`:
// rows first, then columns.
void DrawBicubic(const w32::Image& source, w32::Image* canvas, int x0, int y0, int dw, int dh) {
  int sw = source.GetWidth(), sh = source.GetHeight();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  std::vector<uint8_t> bgr = ToBgr(source);
  Taps across = MakeTaps(sw, dw), down = MakeTaps(sh, dh);
  std::vector<float> rows(static_cast<size_t>(sh) * dw * 3);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* src = &bgr[static_cast<size_t>(y) * sw * 3];
    float* out = &rows[static_cast<size_t>(y) * dw * 3];
    for (int x = 0; x < dw; ++x) {
      float sum[3] = {0, 0, 0};
      const auto& w = across.weights[x];
      for (size_t t = 0; t < w.size(); ++t) {
        const uint8_t* p = src + std::clamp(across.first[x] + static_cast<int>(t), 0, sw - 1) * 3;
        sum[0] += w[t] * p[0], sum[1] += w[t] * p[1], sum[2] += w[t] * p[2];
      }
      out[x * 3] = sum[0], out[x * 3 + 1] = sum[1], out[x * 3 + 2] = sum[2];
    }
  }
  for (int y = 0; y < dh; ++y) {
    int ty = y0 + y;
    if (ty < 0 || ty >= canvas->GetHeight()) continue;
    uint8_t* row = static_cast<uint8_t*>(canvas->GetPixelAddress(0, ty));
    const auto& w = down.weights[y];
    for (int x = 0; x < dw; ++x) {
      int tx = x0 + x;
      if (tx < 0 || tx >= canvas->GetWidth()) continue;
      float sum[3] = {0, 0, 0};
      for (size_t t = 0; t < w.size(); ++t) {
        int sy = std::clamp(down.first[y] + static_cast<int>(t), 0, sh - 1);
        const float* p = &rows[(static_cast<size_t>(sy) * dw + x) * 3];
        sum[0] += w[t] * p[0], sum[1] += w[t] * p[1], sum[2] += w[t] * p[2];
      }
      for (int c = 0; c < 3; ++c)
        row[tx * 3 + c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
  }
}

// A JPEG decoded at the smallest DCT scale that still leaves twice the
// thumbnail's size, so the cubic filter has detail to work with.
bool LoadJpegReduced(const std::wstring& file, int width, int height, w32::Image* out) {
  std::ifstream in(ToAnsi(file), std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
  if (data.empty()) return false;
  tjhandle tj = tjInitDecompress();
  if (!tj) return false;
  int w = 0, h = 0, sub = 0, space = 0;
  bool ok = tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &sub, &space) == 0 && w > 0 && h > 0;
  if (ok) {
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    int sw = w, sh = h;
    for (int i = 0; i < count; ++i) {
      int fw = TJSCALED(w, factors[i]), fh = TJSCALED(h, factors[i]);
      if (fw >= 2 * width && fh >= 2 * height && fw < sw) sw = fw, sh = fh;
    }
    ok = out->Create(sw, -sh, 24) &&
         tjDecompress2(tj, data.data(), data.size(), static_cast<unsigned char*>(out->GetBits()), sw,
                       out->GetPitch(), sh, TJPF_BGR, 0) == 0;
  }
  tjDestroy(tj);
  return ok;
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
    bool jpeg = file.size() > 4 && file.compare(file.size() - 4, 4, L".jpg") == 0;
    if (!(jpeg && LoadJpegReduced(file, width, height, &source)) && FAILED(source.Load(file.c_str())))
      return true;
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
