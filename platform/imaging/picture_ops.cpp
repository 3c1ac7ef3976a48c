// Bicubic drawing, quarter turns and saving in a file's own format.
#include <w32/path.h>
#include <w32/picture_ops.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace w32 {

namespace {

// Setting every byte to 0xFF gives white because FitOnWhite has just created the picture with 24
// bits per pixel.
void FillWhite(Image* picture) {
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
std::vector<uint8_t> ToBgr(const Image& source) {
  int w = source.GetWidth(), h = source.GetHeight();
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  // At 24 and 32 bits the first three bytes are already blue, green and red. Lower depths go
  // through GetPixel and the palette.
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
// of the cubic kernel.
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

Taps MakeTaps(int source, int dest) {
  Taps taps;
  // When shrinking, the kernel is widened by the same factor so that no source pixel is skipped;
  // when enlarging, it keeps its width of four pixels.
  double f = static_cast<double>(source) / dest, k = std::max(1.0, f);
  for (int i = 0; i < dest; ++i) {
    // Pixel centres lie at half positions. For 4 pixels into 2, the first centre is 0.5 and the
    // taps run from -3 to 4, so first can be negative and the reader must clamp it.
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
    // Dividing by the sum keeps an even area at its own colour whatever the scale.
    for (auto& v : w) v = static_cast<float>(v / sum);
    taps.first.push_back(lo);
    taps.weights.push_back(std::move(w));
  }
  return taps;
}

}  // namespace

// Rows first, then columns.
void DrawBicubic(const Image& source, Image* canvas, int x0, int y0, int dw, int dh) {
  int sw = source.GetWidth(), sh = source.GetHeight();
  if (!canvas || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || canvas->GetBPP() != 24) return;
  std::vector<uint8_t> bgr = ToBgr(source);
  Taps across = MakeTaps(sw, dw), down = MakeTaps(sh, dh);
  // The half-finished rows stay in floating point, since the negative weights can push values
  // below 0 or above 255 and rounding waits for the second pass.
  std::vector<float> rows(static_cast<size_t>(sh) * dw * 3);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* src = &bgr[static_cast<size_t>(y) * sw * 3];
    float* out = &rows[static_cast<size_t>(y) * dw * 3];
    for (int x = 0; x < dw; ++x) {
      float sum[3] = {0, 0, 0};
      const auto& w = across.weights[x];
      for (size_t t = 0; t < w.size(); ++t) {
        // Taps beyond the border repeat the edge pixel.
        const uint8_t* p = src + std::clamp(across.first[x] + static_cast<int>(t), 0, sw - 1) * 3;
        sum[0] += w[t] * p[0], sum[1] += w[t] * p[1], sum[2] += w[t] * p[2];
      }
      out[x * 3] = sum[0], out[x * 3 + 1] = sum[1], out[x * 3 + 2] = sum[2];
    }
  }
  for (int y = 0; y < dh; ++y) {
    int ty = y0 + y;
    // The target rectangle may hang over the canvas; what lies outside is skipped without changing
    // the scale.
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

bool FitOnWhite(const Image& source, int width, int height, Image* out) {
  if (!out || !out->Create(width, -height, 24)) return false;
  FillWhite(out);
  int w = source.GetWidth(), h = source.GetHeight();
  // An empty source still succeeds and yields a blank white picture.
  if (w <= 0 || h <= 0) return true;
  out->SetResolution(source.GetHorizontalResolution(), source.GetVerticalResolution());
  double sx = static_cast<double>(width) / w, sy = static_cast<double>(height) / h;
  double scale;
  int x0 = 0, y0 = 0;
  // The smaller ratio wins so that the whole source fits. For 100 x 50 into 200 x 200 the ratios
  // are 2 and 4, giving a drawing of 200 x 100 with y0 = 50.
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

// Turn 1 sends the top right pixel to the top left, and turn 2 sends the top left to the top
// right. Any other value copies without turning. Indexed sources become 24-bit.
bool RotateQuarterTurn(const Image& source, int turn, Image* out) {
  int w = source.GetWidth(), h = source.GetHeight();
  if (!out || w <= 0 || h <= 0) return false;
  bool quarter = turn == 1 || turn == 2;
  int bpp = source.GetBPP() == 32 ? 32 : 24;
  if (!out->Create(quarter ? h : w, quarter ? -w : -h, bpp)) return false;
  // On a quarter turn the axes change places, so their resolutions must as well.
  out->SetResolution(quarter ? source.GetVerticalResolution() : source.GetHorizontalResolution(),
                     quarter ? source.GetHorizontalResolution() : source.GetVerticalResolution());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = source.GetPixel(x, y);
      if (turn == 1) out->SetPixel(y, w - 1 - x, c);       // counter-clockwise
      else if (turn == 2) out->SetPixel(h - 1 - y, x, c);  // clockwise
      else out->SetPixel(x, y, c);
    }
  return true;
}

// The contents of the file already at the path decide the format, ahead of its extension. The head
// has to be read before Save truncates the file. A missing file gives 0 bytes, so the extension
// decides.
HRESULT SaveInOwnFormat(const Image& picture, const wchar_t* path) {
  if (!path) return E_INVALIDARG;
  char head[16] = {};
  std::ifstream in(ToHostPath(std::wstring_view(path)), std::ios::binary);
  in.read(head, sizeof head);
  ImageFormat format = ImageFormatOfData(head, static_cast<size_t>(in.gcount()));
  if (format == ImageFormat::Unknown) format = ImageFormatFromPath(path);
  if (format == ImageFormat::Unknown) return E_FAIL;
  return picture.Save(path, format);
}

}  // namespace w32
