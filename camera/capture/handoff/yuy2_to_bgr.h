// YUY2 to 24-bit BGR with the integer ITU-R BT.601 (studio range)
// coefficients: every 4 bytes Y0 U Y1 V give two pixels, rows and pixels in
// the same order. With C = Y - 16, D = U - 128, E = V - 128:
//   R = (298C + 409E + 128) >> 8
//   G = (298C - 100D - 208E + 128) >> 8
//   B = (298C + 516D + 128) >> 8, each clamped to 0..255.
#pragma once

#include <w32/types.h>

#include <cstddef>

namespace mvcam {

// Kernels on whole groups of pairs; each returns the pairs it converted.
// The 32-byte one may run only where the processor has AVX2 and FMA.
size_t Yuy2PairsAvx2(const BYTE* yuy2, BYTE* bgr, size_t pixelPairs);
size_t Yuy2Pairs128(const BYTE* yuy2, BYTE* bgr, size_t pixelPairs);

// Converts `pixelPairs` pairs (4 input bytes, 6 output bytes each).
void Yuy2PairsToBgr(const BYTE* yuy2, BYTE* bgr, size_t pixelPairs);

// False unless `length` is exactly width x height x 2; then fills `output`
// with width x height x 3 bytes.
bool ConvertYuy2ToBgr(const BYTE* yuy2, long length, BYTE* output, int width, int height);

}  // namespace mvcam
