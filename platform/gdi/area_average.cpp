// Area averaging in whole numbers. Measured in units where a source pixel
// is dn long and a destination pixel sn long (sn source pixels map onto dn
// destination pixels), every edge lies on a whole unit, so each coverage is
// a whole number and each average an exact fraction, rounded once at the
// end. The work is separable: the source rows under a destination row are
// summed by their coverage into one row of totals (a plain multiply-add over
// bytes, which the compiler vectorises), then each destination pixel sums
// the totals under it by their coverage. A preview tick shrinks a
// 2592 x 1944 frame into a control this way in a few milliseconds.
#include "gdi/area_average.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

namespace w32 {
namespace gdi {

namespace {

// The two loops that touch every source byte, built for AVX2 as well where
// the processor has it.
__attribute__((target_clones("avx2", "default"))) void SetWeighted(
    const uint8_t* __restrict row, uint32_t weight, uint32_t* __restrict totals, size_t n) {
  for (size_t i = 0; i < n; ++i) totals[i] = weight * row[i];
}

__attribute__((target_clones("avx2", "default"))) void AddWeighted(
    const uint8_t* __restrict row, uint32_t weight, uint32_t* __restrict totals, size_t n) {
  for (size_t i = 0; i < n; ++i) totals[i] += weight * row[i];
}

// Divides by `total`, rounding halves up: floor((2v + total) / (2 total)),
// by a multiply and one correction instead of a division per channel.
class RoundedDivider {
 public:
  explicit RoundedDivider(uint64_t total) : total_(total), inverse_(1.0 / static_cast<double>(total)) {}
  uint32_t operator()(uint64_t v) const {
    int64_t q = static_cast<int64_t>(static_cast<double>(v) * inverse_ + 0.5);
    const int64_t twice = static_cast<int64_t>(2 * total_);
    const int64_t rest = static_cast<int64_t>(2 * v + total_) - twice * q;
    if (rest < 0)
      --q;
    else if (rest >= twice)
      ++q;
    return static_cast<uint32_t>(q);
  }

 private:
  uint64_t total_;
  double inverse_;
};

// One destination row from a row of column totals: `Step` bytes a source
// pixel, `Channels` of them averaged (the rest read as 0xFF).
template <int Step, int Channels>
void AverageAcross(const uint32_t* totals, const AreaTaps& xt, const RoundedDivider& divide,
                   uint32_t* pixels) {
  const int dw = static_cast<int>(xt.first.size()) - 1;
  for (int x = 0; x < dw; ++x) {
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int t = xt.first[static_cast<size_t>(x)]; t < xt.first[static_cast<size_t>(x) + 1]; ++t) {
      const uint32_t* p = totals + static_cast<size_t>(xt.index[static_cast<size_t>(t)]) * Step;
      const uint64_t w = xt.weight[static_cast<size_t>(t)];
      for (int c = 0; c < Channels; ++c) sum[c] += w * p[c];
    }
    const uint32_t a = Channels == 4 ? divide(sum[3]) : 0xFF;
    pixels[x] = divide(sum[0]) | (divide(sum[1]) << 8) | (divide(sum[2]) << 16) | (a << 24);
  }
}

// Destination rows [y0, y1).
template <int Step, int Channels>
void AverageRows(const PixelView& src, int sx, const AreaTaps& xt, const AreaTaps& yt, int y0, int y1,
                 ResampledBlock* out) {
  const int dw = out->width;
  // Totals for the columns of the source rectangle only; the taps count
  // from the source's left edge.
  const size_t n = static_cast<size_t>(xt.index.back() - sx + 1) * Step;
  std::vector<uint32_t> totals(n);
  const uint32_t* shifted = totals.data() - static_cast<ptrdiff_t>(sx) * Step;
  const RoundedDivider divide(xt.total * yt.total);
  for (int y = y0; y < y1; ++y) {
    const int begin = yt.first[static_cast<size_t>(y)], end = yt.first[static_cast<size_t>(y) + 1];
    for (int t = begin; t < end; ++t) {
      const uint8_t* row = src.Row(yt.index[static_cast<size_t>(t)]) + static_cast<ptrdiff_t>(sx) * Step;
      const uint32_t w = yt.weight[static_cast<size_t>(t)];
      if (t == begin)
        SetWeighted(row, w, totals.data(), n);
      else
        AddWeighted(row, w, totals.data(), n);
    }
    AverageAcross<Step, Channels>(shifted, xt, divide, out->pixels.data() + static_cast<size_t>(y) * dw);
  }
}

// Below this many source bytes a block is averaged on the calling thread;
// above it, bands of destination rows run side by side (a camera frame
// shrunk into a preview is some 15 MB).
constexpr size_t kBytesPerBand = size_t{4} << 20;
constexpr unsigned kMostBands = 4;

template <int Step, int Channels>
void Average(const PixelView& src, int sx, int sw, int sh, const AreaTaps& xt, const AreaTaps& yt,
             ResampledBlock* out) {
  const int dh = out->height;
  const size_t bytes = static_cast<size_t>(sw) * static_cast<size_t>(sh) * Step;
  unsigned bands = static_cast<unsigned>(std::min<size_t>(bytes / kBytesPerBand + 1, kMostBands));
  bands = std::min({bands, std::max(1u, std::thread::hardware_concurrency()), static_cast<unsigned>(dh)});
  std::vector<std::thread> helpers;
  int y = 0;
  for (unsigned b = 1; b < bands; ++b) {
    const int y1 = static_cast<int>(static_cast<int64_t>(dh) * b / bands);
    try {
      helpers.emplace_back(AverageRows<Step, Channels>, std::cref(src), sx, std::cref(xt), std::cref(yt), y, y1,
                           out);
    } catch (const std::system_error&) {
      AverageRows<Step, Channels>(src, sx, xt, yt, y, y1, out);  // no thread to be had: do it here
    }
    y = y1;
  }
  AverageRows<Step, Channels>(src, sx, xt, yt, y, dh, out);
  for (std::thread& helper : helpers) helper.join();
  std::fill(out->valid.begin(), out->valid.end(), 1);
}

}  // namespace

AreaTaps MakeAreaTaps(int s0, int sn, int dn, int limit) {
  // Every edge is a multiple of the common divisor: dividing by it keeps the
  // numbers small.
  const int64_t g = std::gcd(sn, dn);
  const int64_t sourceUnit = dn / g, destUnit = sn / g;
  AreaTaps t;
  t.total = static_cast<uint64_t>(destUnit);
  t.first.reserve(static_cast<size_t>(dn) + 1);
  for (int64_t d = 0; d < dn; ++d) {
    t.first.push_back(static_cast<int>(t.index.size()));
    const int64_t lo = d * destUnit, hi = lo + destUnit;
    for (int64_t i = lo / sourceUnit; i * sourceUnit < hi; ++i) {
      const int64_t at = s0 + i;
      if (at < 0 || at >= limit) continue;
      const int64_t a = std::max(lo, i * sourceUnit), b = std::min(hi, (i + 1) * sourceUnit);
      t.index.push_back(static_cast<int>(at));
      t.weight.push_back(static_cast<uint32_t>(b - a));
    }
  }
  t.first.push_back(static_cast<int>(t.index.size()));
  return t;
}

bool AreaAverageInto(const PixelView& src, int sx, int sy, int sw, int sh, ResampledBlock* out) {
  if (src.bpp != 24 && src.bpp != 32) return false;
  if (sw <= 0 || sh <= 0 || out->width <= 0 || out->height <= 0) return false;
  if (sx < 0 || sy < 0 || sx > src.width - sw || sy > src.height - sh) return false;
  const AreaTaps xt = MakeAreaTaps(sx, sw, out->width, src.width);
  const AreaTaps yt = MakeAreaTaps(sy, sh, out->height, src.height);
  // Column totals stay below 2^32 and the grand totals well inside 64 bits.
  if (yt.total * 255 >= (uint64_t{1} << 32) || xt.total * yt.total >= (uint64_t{1} << 40)) return false;
  if (src.bpp == 24)
    Average<3, 3>(src, sx, sw, sh, xt, yt, out);
  else if (src.alpha)
    Average<4, 4>(src, sx, sw, sh, xt, yt, out);
  else
    Average<4, 3>(src, sx, sw, sh, xt, yt, out);
  return true;
}

}  // namespace gdi
}  // namespace w32
