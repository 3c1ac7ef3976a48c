// A large baseline JPEG decoded in horizontal bands on several threads:
// each thread decodes its own rows and only reads past (entropy-decodes)
// the rows above them, so the colour conversion, upsampling and inverse
// DCT, the larger part of a decode, are shared out. The pixels are those of
// one decode of the whole picture with the same settings (BGR, accurate
// integer DCT, smooth upsampling).
#pragma once

#include <w32/types.h>

#include <opencv2/core/mat.hpp>

#include <cstddef>

namespace mvcam {

// Fills `out` (8-bit BGR, allocated with the JPEG's size) using `bands`
// threads, the caller's among them. False, with `out` in any state, when
// the data is not a baseline JPEG of that size, when any band ends in an
// error or a warning (a damaged stream is left to a whole decode, which
// decides what to make of it), or when a thread cannot be started.
bool DecodeJpegInBands(const BYTE* jpeg, size_t length, cv::Mat& out, int bands);

}  // namespace mvcam
