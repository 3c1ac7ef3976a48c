// Decodes a JPEG (an MJPG frame or a JPEG still) held in memory.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

// A one-channel picture for a grey JPEG, a three-channel blue-green-red
// picture for a colour one; an empty picture for CMYK, data that is no
// JPEG, or damage the decoder cannot get past. A stream cut short still
// gives a picture of full size, its missing rows filled in by the decoder.
// Safe to call from several threads at once.
cv::Mat DecodeJpegFrame(const unsigned char* data, unsigned long length);

}  // namespace mvcam
