// Platform bitmaps (pictures loaded by the platform's picture loader) as
// packed rows and as OpenCV pictures.
#pragma once

#include <w32/imaging.h>

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>

namespace mvcam {

// Bytes of one packed row: (width * bits per pixel + 7) / 8.
size_t PackedRowBytes(const w32::Image& bitmap);

// Packs the bitmap's rows one after the other into `buffer`, top row
// first, each PackedRowBytes() long, as stored (the palette is not
// applied). False for a null bitmap or a buffer smaller than
// PackedRowBytes() * height.
bool CopyBitmapRows(const w32::Image& bitmap, uint8_t* buffer, size_t bufferSize);

// The bitmap as a picture: 24 bits give three channels (blue, green, red);
// 8 bits give one channel of the pixel values when the palette is a grey
// ramp, else of the palette colours' grey levels; 1 bit gives one channel,
// 255 for a set bit and 0 for a clear one (the loader keeps black at 0).
// Any other depth, or a null bitmap, gives an empty picture.
cv::Mat BitmapToPicture(const w32::Image& bitmap);

}  // namespace mvcam
