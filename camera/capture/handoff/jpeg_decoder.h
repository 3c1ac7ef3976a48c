// The JPEG decoding of the capture road: MJPG frames and JPEG stills.
#pragma once

#include <w32/types.h>

#include <opencv2/core/mat.hpp>
#include "imaging/files/jpeg_frame.h"

#include <cstdint>

namespace mvcam {

// The decoded picture (BGR, or grey for a grey JPEG); empty when the bytes
// are no JPEG the decoder can read or its header declares more than
// `maxPixels` pixels (by default the cap for frames of unknown size).
cv::Mat DecodeJpegBuffer(const BYTE* data, unsigned long length, uint64_t maxPixels = kJpegPixelCap);

// Decodes `length` bytes (copied first, so the caller's buffer may change
// meanwhile) and copies rows x row-step bytes into `output`, which must
// hold them; reports the size and row step. False for null buffers or an
// undecodable frame.
bool DecodeMjpgFrame(const BYTE* jpeg, long length, BYTE* output, int* width, int* height,
                     int* rowStep);

}  // namespace mvcam
