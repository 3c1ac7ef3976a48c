// Stretching. Nearest sampling takes the source pixel under the centre of
// each destination pixel, so an enlargement by a whole factor z turns each
// source pixel into a z-wide block. Halftone averages the source area that
// a destination pixel covers, each source pixel weighted by how much of it
// lies under the destination pixel, so shrinking loses no detail to
// aliasing and enlarging blends neighbouring pixels at block edges.
#include "gdi/resample.h"

#include <algorithm>

namespace w32 {
namespace gdi {

namespace {

struct Tap {
  int index;      // source pixel, absolute
  float weight;
};

// For each destination index, the source pixels (absolute indexes) that
// its interval covers and their coverage.
std::vector<std::vector<Tap>> AreaTaps(int s0, int sn, int dn, int limit) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(dn));
  const double scale = static_cast<double>(sn) / dn;
  for (int d = 0; d < dn; ++d) {
    double a = d * scale, b = (d + 1) * scale;
    int first = static_cast<int>(a);
    int last = std::min(static_cast<int>(b - 1e-9), sn - 1);
    for (int i = first; i <= last; ++i) {
      double lo = std::max<double>(a, i), hi = std::min<double>(b, i + 1);
      if (hi <= lo) continue;
      int abs = s0 + i;
      if (abs < 0 || abs >= limit) continue;
      taps[static_cast<size_t>(d)].push_back(Tap{abs, static_cast<float>(hi - lo)});
    }
  }
  return taps;
}

int NearestIndex(int s0, int sn, int dn, int d) {
  return s0 + static_cast<int>((2LL * d + 1) * sn / (2LL * dn));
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
    for (int y = 0; y < dh; ++y) {
      int syy = NearestIndex(sy, sh, dh, y);
      if (syy < 0 || syy >= src.height) continue;
      size_t o = static_cast<size_t>(y) * dw;
      for (int x = 0; x < dw; ++x) {
        int sxx = xs[static_cast<size_t>(x)];
        if (sxx < 0 || sxx >= src.width) continue;
        out.pixels[o + x] = src.ReadBgra(sxx, syy);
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

  // Halftone: separable area averaging, horizontal pass into floats.
  auto xTaps = AreaTaps(sx, sw, dw, src.width);
  auto yTaps = AreaTaps(sy, sh, dh, src.height);
  std::vector<float> rowSum(static_cast<size_t>(dw) * 4);
  std::vector<float> rowWeight(static_cast<size_t>(dw));
  std::vector<float> acc(static_cast<size_t>(dw) * 4);
  std::vector<float> accWeight(static_cast<size_t>(dw));
  for (int y = 0; y < dh; ++y) {
    std::fill(acc.begin(), acc.end(), 0.f);
    std::fill(accWeight.begin(), accWeight.end(), 0.f);
    for (const Tap& ty : yTaps[static_cast<size_t>(y)]) {
      for (int x = 0; x < dw; ++x) {
        float b = 0, g = 0, r = 0, a = 0, w = 0;
        for (const Tap& tx : xTaps[static_cast<size_t>(x)]) {
          uint32_t v = src.ReadBgra(tx.index, ty.index);
          b += tx.weight * (v & 0xFF);
          g += tx.weight * ((v >> 8) & 0xFF);
          r += tx.weight * ((v >> 16) & 0xFF);
          a += tx.weight * (v >> 24);
          w += tx.weight;
        }
        size_t o = static_cast<size_t>(x) * 4;
        acc[o] += ty.weight * b;
        acc[o + 1] += ty.weight * g;
        acc[o + 2] += ty.weight * r;
        acc[o + 3] += ty.weight * a;
        accWeight[static_cast<size_t>(x)] += ty.weight * w;
      }
    }
    size_t base = static_cast<size_t>(y) * dw;
    for (int x = 0; x < dw; ++x) {
      float w = accWeight[static_cast<size_t>(x)];
      if (w <= 0) continue;
      size_t o = static_cast<size_t>(x) * 4;
      auto ch = [&](size_t i) {
        return static_cast<uint32_t>(std::min(255.f, acc[o + i] / w + 0.5f));
      };
      out.pixels[base + x] = ch(0) | (ch(1) << 8) | (ch(2) << 16) | (ch(3) << 24);
      out.valid[base + x] = 1;
    }
  }
  return out;
}

}  // namespace gdi
}  // namespace w32
