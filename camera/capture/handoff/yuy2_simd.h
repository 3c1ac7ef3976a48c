// The YUY2 kernel on OpenCV's universal intrinsics, for any vector width:
// each file that includes it instantiates it with the vector types of the
// instruction set it is built for (a 16-byte and a 32-byte build).
//
// The results equal the integer formula of yuy2_to_bgr.h in 16-bit lanes.
// Its sums overflow 16 bits, so each splits off its multiples of 256,
// which pass the shift exactly: with 298 = 256 + 42, 409 = 256 + 153,
// 208 = 256 - 48 and 516 = 512 + 4,
//   R = C + E + ((42C + 153E + 128) >> 8)
//   G = C - E + ((42C - 100D + 48E + 128) >> 8)
//   B = C + 2D + ((42C + 4D + 128) >> 8)
// and every remaining sum stays within +-30000. The saturating pack is the
// clamp. Include it after <opencv2/core/hal/intrin.hpp>, which each build
// includes with its own instruction set.
#pragma once

#include <w32/types.h>

#include <cstddef>

namespace mvcam {
namespace yuy2simd {

// U8, U16, S16: vector types of one width; Splat makes an S16 of a value.
// Converts whole groups of U8::nlanes pairs; returns the pairs done.
template <class U8, class U16, class S16, class Splat>
size_t Pairs(const BYTE* yuy2, BYTE* bgr, size_t pixelPairs, Splat splat) {
  const size_t step = U8::nlanes;
  const S16 k16 = splat(16), k128 = splat(128), k42 = splat(42), k153 = splat(153);
  const S16 k100 = splat(100), k48 = splat(48), k4 = splat(4), zero = splat(0);
  size_t i = 0;
  for (; i + step <= pixelPairs; i += step) {
    U8 y0, u, y1, v;
    cv::v_load_deinterleave(yuy2 + i * 4, y0, u, y1, v);
    U16 y0w[2], uw[2], y1w[2], vw[2];
    cv::v_expand(y0, y0w[0], y0w[1]);
    cv::v_expand(u, uw[0], uw[1]);
    cv::v_expand(y1, y1w[0], y1w[1]);
    cv::v_expand(v, vw[0], vw[1]);
    S16 b0[2], g0[2], r0[2], b1[2], g1[2], r1[2];
    for (int h = 0; h < 2; ++h) {
      S16 c0 = cv::v_reinterpret_as_s16(y0w[h]) - k16;
      S16 c1 = cv::v_reinterpret_as_s16(y1w[h]) - k16;
      S16 d = cv::v_reinterpret_as_s16(uw[h]) - k128;
      S16 e = cv::v_reinterpret_as_s16(vw[h]) - k128;
      S16 rBase = e, rPart = e * k153 + k128;
      S16 gBase = zero - e, gPart = e * k48 - d * k100 + k128;
      S16 bBase = d + d, bPart = d * k4 + k128;
      S16 l0 = c0 * k42, l1 = c1 * k42;
      r0[h] = c0 + rBase + ((l0 + rPart) >> 8);
      g0[h] = c0 + gBase + ((l0 + gPart) >> 8);
      b0[h] = c0 + bBase + ((l0 + bPart) >> 8);
      r1[h] = c1 + rBase + ((l1 + rPart) >> 8);
      g1[h] = c1 + gBase + ((l1 + gPart) >> 8);
      b1[h] = c1 + bBase + ((l1 + bPart) >> 8);
    }
    // Even and odd pixels side by side again.
    U8 bLo, bHi, gLo, gHi, rLo, rHi;
    cv::v_zip(cv::v_pack_u(b0[0], b0[1]), cv::v_pack_u(b1[0], b1[1]), bLo, bHi);
    cv::v_zip(cv::v_pack_u(g0[0], g0[1]), cv::v_pack_u(g1[0], g1[1]), gLo, gHi);
    cv::v_zip(cv::v_pack_u(r0[0], r0[1]), cv::v_pack_u(r1[0], r1[1]), rLo, rHi);
    cv::v_store_interleave(bgr + i * 6, bLo, gLo, rLo);
    cv::v_store_interleave(bgr + i * 6 + step * 3, bHi, gHi, rHi);
  }
  return i;
}

}  // namespace yuy2simd

}  // namespace mvcam
