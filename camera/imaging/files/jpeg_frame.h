// Decodes a JPEG (an MJPG frame or a JPEG still) held in memory.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace mvcam {

// The most pixels a JPEG may declare where its source announces no size:
// a few hundred bytes can declare a picture of gigabytes, so the header is
// checked before anything is allocated.
constexpr uint64_t kJpegPixelCap = 100000000;

// The pixel limit for frames of a source that announced width x height:
// that size, or kJpegPixelCap when it announced none.
uint64_t JpegPixelLimit(int width, int height);

// The size a JPEG's header declares, read without decoding; false for
// data that is no JPEG header.
bool ReadJpegSize(const unsigned char* data, unsigned long length, int* width, int* height);

// A one-channel picture for a grey JPEG, a three-channel blue-green-red
// picture for a colour one; an empty picture for CMYK, data that is no
// JPEG, or damage the decoder cannot get past. A stream cut short still
// gives a picture of full size, its missing rows filled in by the decoder.
// A header declaring more than `maxPixels` pixels gives an empty picture
// before any decoding. Safe to call from several threads at once.
cv::Mat DecodeJpegFrame(const unsigned char* data, unsigned long length,
                        uint64_t maxPixels = kJpegPixelCap);

// The JPEG's luminance alone as a one-channel picture (the grey of a
// colour JPEG, 0.299 R + 0.587 G + 0.114 B), decoded `reduction` (1, 2, 4
// or 8) times smaller in each direction, rounded up; the colour is never
// decoded. Empty as for DecodeJpegFrame, and for another reduction.
cv::Mat DecodeJpegGrey(const unsigned char* data, unsigned long length, int reduction,
                       uint64_t maxPixels = kJpegPixelCap);

}  // namespace mvcam
