// Pictures of window bands for the page: PNG (lossless, fast settings) for
// dialogs and lists, JPEG for a live picture.
#pragma once

#include <cstdint>
#include <string>

namespace webhost {

// `pixels`: `height` rows of `width` 32-bit BGRX pixels, `stride` bytes
// apart. Empty on failure.
std::string EncodePng(const uint8_t* pixels, int width, int height, int stride);
std::string EncodeJpeg(const uint8_t* pixels, int width, int height, int stride, int quality);

}  // namespace webhost
