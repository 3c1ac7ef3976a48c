/*
 * Converts a YUY2 buffer to packed BGR in stages of falling width: the 32-byte kernel takes the
 * whole groups it can, the 16-byte kernel goes on where it stopped, and plain integer code
 * finishes the rest. Each stage reports or derives the pairs done, which moves both pointers for
 * the next. ConvertYuy2ToBgr checks the sizes, spreads the pairs over threads in bands and
 * converts an odd last pixel itself.
 */
#include "capture/handoff/yuy2_to_bgr.h"

// The intrinsics first: the kernel template uses them.
#include <opencv2/core/hal/intrin.hpp>

#include "capture/handoff/yuy2_simd.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>

namespace mvcam {
namespace {

inline BYTE Clamp(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

namespace {

void ScalarPairs(const BYTE* yuy2, BYTE* bgr, size_t pixelPairs) {
  for (size_t i = 0; i < pixelPairs; ++i) {
    const BYTE* in = yuy2 + i * 4;
    BYTE* out = bgr + i * 6;
    int c0 = 298 * (in[0] - 16);
    int c1 = 298 * (in[2] - 16);
    int d = in[1] - 128;
    int e = in[3] - 128;
    // The 128 is half of the 256 divided out by the shift, so results round to nearest. White, Y =
    // 235 with U = V = 128, gives (298 * 219 + 128) >> 8 = 255.
    int r = 409 * e + 128;
    int g = -100 * d - 208 * e + 128;
    int b = 516 * d + 128;
    out[0] = Clamp((c0 + b) >> 8);
    out[1] = Clamp((c0 + g) >> 8);
    out[2] = Clamp((c0 + r) >> 8);
    out[3] = Clamp((c1 + b) >> 8);
    out[4] = Clamp((c1 + g) >> 8);
    out[5] = Clamp((c1 + r) >> 8);
  }
}


}  // namespace

size_t Yuy2Pairs128(const BYTE* yuy2, BYTE* bgr, size_t pixelPairs) {
#if CV_SIMD128
  return yuy2simd::Pairs<cv::v_uint8x16, cv::v_uint16x8, cv::v_int16x8>(
      yuy2, bgr, pixelPairs, [](short value) { return cv::v_setall_s16(value); });
#else
  (void)yuy2;
  (void)bgr;
  (void)pixelPairs;
  return 0;
#endif
}

void Yuy2PairsToBgr(const BYTE* yuy2, BYTE* bgr, size_t pixelPairs) {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  size_t done = avx2 ? Yuy2PairsAvx2(yuy2, bgr, pixelPairs) : 0;
  // With AVX2, 120 pairs split into 96, then 16, then 8 for the scalar loop.
  done += Yuy2Pairs128(yuy2 + done * 4, bgr + done * 6, pixelPairs - done);
  ScalarPairs(yuy2 + done * 4, bgr + done * 6, pixelPairs - done);
}

bool ConvertYuy2ToBgr(const BYTE* yuy2, long length, BYTE* output, int width, int height) {
  if (!yuy2 || !output || width <= 0 || height <= 0) return false;
  if (length != static_cast<long>(width) * height * 2) return false;
  // The buffer is one run of pixel pairs, whatever the row length; bands of
  // it go to the cores, each independent of the others.
  const size_t pixels = static_cast<size_t>(width) * height;
  const size_t pairs = pixels / 2;
  // Rounds up: 16384 pairs make one band, 16385 make two. A single pixel makes none and is left to
  // the tail below.
  const int bands = static_cast<int>((pairs + 16383) / 16384);
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    size_t first = static_cast<size_t>(range.start) * 16384;
    size_t last = std::min(pairs, static_cast<size_t>(range.end) * 16384);
    Yuy2PairsToBgr(yuy2 + first * 4, output + first * 6, last - first);
  });
  // Only an odd width times an odd height gets here; the buffer then ends after in[1].
  if (pixels % 2) {
    // A last pixel without a partner: its own Y and U, no V.
    const BYTE* in = yuy2 + pairs * 4;
    BYTE* out = output + pairs * 6;
    int c = 298 * (in[0] - 16), d = in[1] - 128;
    out[0] = Clamp((c + 516 * d + 128) >> 8);
    out[1] = Clamp((c - 100 * d + 128) >> 8);
    out[2] = Clamp((c + 128) >> 8);
  }
  return true;
}

}  // namespace mvcam
