// Stretching. Nearest sampling takes the source pixel under the centre of
// each destination pixel, so an enlargement by a whole factor z turns each
// source pixel into a z-wide block. Halftone averages the source area that
// a destination pixel covers, each source pixel weighted by how much of it
// lies under the destination pixel, so shrinking loses no detail to
// aliasing and enlarging blends neighbouring pixels at block edges.
#include "gdi/resample.h"

#include "gdi/area_average.h"

#include <algorithm>

namespace w32 {
namespace gdi {

namespace {

int NearestIndex(int s0, int sn, int dn, int d) {
  return s0 + static_cast<int>((2LL * d + 1) * sn / (2LL * dn));
}

// Reads pixel x of a row of a true-colour view as BGRA.
inline uint32_t ReadTrueColour(const uint8_t* row, int x, int step, bool alpha) {
  const uint8_t* p = row + x * step;
  uint32_t a = (step == 4 && alpha) ? p[3] : 0xFF;
  return (a << 24) | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

// Halftone over any source (partly outside it, or of any depth):
// separable area averaging in floating point.
void HalftoneInto(const PixelView& src, int sx, int sy, int sw, int sh, ResampledBlock* out) {
  const int dw = out->width, dh = out->height;
  // Taps outside the source are left out; each pixel is the average of
  // what remains (none: the pixel is left alone).
  const AreaTaps xt = MakeAreaTaps(sx, sw, dw, src.width);
  const AreaTaps yt = MakeAreaTaps(sy, sh, dh, src.height);
  const bool trueColour = src.bpp == 24 || src.bpp == 32;
  const int step = src.bpp / 8;
  std::vector<float> acc(static_cast<size_t>(dw) * 4);
  std::vector<float> accWeight(static_cast<size_t>(dw));
  std::vector<uint32_t> rowPixels(static_cast<size_t>(src.width));
  for (int y = 0; y < dh; ++y) {
    std::fill(acc.begin(), acc.end(), 0.f);
    std::fill(accWeight.begin(), accWeight.end(), 0.f);
    for (int ty = yt.first[static_cast<size_t>(y)]; ty < yt.first[static_cast<size_t>(y) + 1]; ++ty) {
      const int syy = yt.index[static_cast<size_t>(ty)];
      const float wy = static_cast<float>(yt.weight[static_cast<size_t>(ty)]);
      const uint8_t* row = src.Row(syy);
      if (!trueColour)
        for (int x = 0; x < src.width; ++x) rowPixels[static_cast<size_t>(x)] = src.ReadBgra(x, syy);
      for (int x = 0; x < dw; ++x) {
        float b = 0, g = 0, r = 0, a = 0, w = 0;
        for (int tx = xt.first[static_cast<size_t>(x)]; tx < xt.first[static_cast<size_t>(x) + 1]; ++tx) {
          const int sxx = xt.index[static_cast<size_t>(tx)];
          const float wx = static_cast<float>(xt.weight[static_cast<size_t>(tx)]);
          uint32_t v = trueColour ? ReadTrueColour(row, sxx, step, src.alpha)
                                  : rowPixels[static_cast<size_t>(sxx)];
          b += wx * (v & 0xFF);
          g += wx * ((v >> 8) & 0xFF);
          r += wx * ((v >> 16) & 0xFF);
          a += wx * (v >> 24);
          w += wx;
        }
        float* o = &acc[static_cast<size_t>(x) * 4];
        o[0] += wy * b;
        o[1] += wy * g;
        o[2] += wy * r;
        o[3] += wy * a;
        accWeight[static_cast<size_t>(x)] += wy * w;
      }
    }
    const size_t base = static_cast<size_t>(y) * dw;
    for (int x = 0; x < dw; ++x) {
      const float w = accWeight[static_cast<size_t>(x)];
      if (w <= 0) continue;
      const float* o = &acc[static_cast<size_t>(x) * 4];
      auto ch = [&](int i) { return static_cast<uint32_t>(std::min(255.f, o[i] / w + 0.5f)); };
      out->pixels[base + x] = ch(0) | (ch(1) << 8) | (ch(2) << 16) | (ch(3) << 24);
      out->valid[base + x] = 1;
    }
  }
}

}  // namespace

ResampledBlock Resample(const PixelView& src, int sx, int sy, int sw, int sh, int dw, int dh,
                        StretchMode mode) {
  ResampledBlock out;
  out.width = dw;
  out.height = dh;
  out.pixels.assign(static_cast<size_t>(dw) * dh, 0);
  out.valid.assign(static_cast<size_t>(dw) * dh, 0);
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return out;

  const bool shrinking = sw > dw || sh > dh;
  if (mode == StretchMode::Nearest || ((mode == StretchMode::AndScans ||
                                        mode == StretchMode::OrScans) && !shrinking)) {
    std::vector<int> xs(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) xs[static_cast<size_t>(x)] = NearestIndex(sx, sw, dw, x);
    const bool trueColour = src.bpp == 24 || src.bpp == 32;
    const int step = src.bpp / 8;
    for (int y = 0; y < dh; ++y) {
      int syy = NearestIndex(sy, sh, dh, y);
      if (syy < 0 || syy >= src.height) continue;
      const uint8_t* row = src.Row(syy);
      size_t o = static_cast<size_t>(y) * dw;
      for (int x = 0; x < dw; ++x) {
        int sxx = xs[static_cast<size_t>(x)];
        if (sxx < 0 || sxx >= src.width) continue;
        out.pixels[o + x] = trueColour ? ReadTrueColour(row, sxx, step, src.alpha) : src.ReadBgra(sxx, syy);
        out.valid[o + x] = 1;
      }
    }
    return out;
  }

  if (mode == StretchMode::AndScans || mode == StretchMode::OrScans) {
    const bool andMode = mode == StretchMode::AndScans;
    for (int y = 0; y < dh; ++y) {
      int y0 = sy + static_cast<int>(static_cast<long long>(y) * sh / dh);
      int y1 = std::max(y0 + 1, sy + static_cast<int>(static_cast<long long>(y + 1) * sh / dh));
      for (int x = 0; x < dw; ++x) {
        int x0 = sx + static_cast<int>(static_cast<long long>(x) * sw / dw);
        int x1 = std::max(x0 + 1, sx + static_cast<int>(static_cast<long long>(x + 1) * sw / dw));
        uint32_t acc = andMode ? 0xFFFFFFFFu : 0;
        bool any = false;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) {
            if (!src.Contains(xx, yy)) continue;
            uint32_t v = src.ReadBgra(xx, yy);
            acc = andMode ? (acc & v) : (acc | v);
            any = true;
          }
        size_t o = static_cast<size_t>(y) * dw + x;
        out.pixels[o] = acc;
        out.valid[o] = any;
      }
    }
    return out;
  }

  if (!AreaAverageInto(src, sx, sy, sw, sh, &out)) HalftoneInto(src, sx, sy, sw, sh, &out);
  return out;
}

}  // namespace gdi
}  // namespace w32
