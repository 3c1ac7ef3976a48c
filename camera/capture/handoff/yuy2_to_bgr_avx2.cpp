// The YUY2 kernel built for AVX2. Outside OpenCV's own build its headers
// offer only the baseline instructions, so this file names the ones it is
// built with; the dispatch mode puts the intrinsics in OpenCV's AVX2
// namespace, apart from the 16-byte build of the same templates. Callers
// check the processor first: even this function's entry may use AVX.
#define CV_CPU_DISPATCH_MODE AVX2
#define CV_SSE3 1
#define CV_SSSE3 1
#define CV_SSE4_1 1
#define CV_SSE4_2 1
#define CV_POPCNT 1
#define CV_AVX 1
#define CV_AVX2 1
#define CV_FMA3 1
#include <immintrin.h>
#include <opencv2/core/hal/intrin.hpp>

#include "capture/handoff/yuy2_simd.h"
#include "capture/handoff/yuy2_to_bgr.h"

namespace mvcam {

size_t Yuy2PairsAvx2(const BYTE* yuy2, BYTE* bgr, size_t pixelPairs) {
#if CV_SIMD256
  return yuy2simd::Pairs<cv::v_uint8x32, cv::v_uint16x16, cv::v_int16x16>(
      yuy2, bgr, pixelPairs, [](short value) { return cv::v256_setall_s16(value); });
#else
  (void)yuy2;
  (void)bgr;
  (void)pixelPairs;
  return 0;
#endif
}

}  // namespace mvcam
