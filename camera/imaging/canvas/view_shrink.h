// The preview's per-frame shrink to the fitted view, on the calling thread
// alone. The image library's own resizers hand each call to its thread
// pool, whose threads then spin for a while after every call: for a 5 MP
// frame at 15 frames a second that costs more than the shrink itself.
#pragma once

#include <opencv2/core/mat.hpp>

namespace mvcam {

// `dst` becomes `src` (8-bit, 3 channels) halved by 2 x 2 averages, rounded
// as the image library's area filter rounds them: (a + b + c + d + 2) / 4.
// A trailing odd column or row is left out.
void HalveByAverages(const cv::Mat& src, cv::Mat& dst);

// `dst` becomes `src` (8-bit, 3 channels) turned grey, the pixels of the
// image library's BGR-to-grey conversion.
void BgrToGrey(const cv::Mat& src, cv::Mat& dst);

// Fills `dst` (8-bit, 3 channels, allocated by the caller, no larger than
// `src`) with `src` resampled bilinearly, pixel centres aligned as the
// image library's linear resize aligns them.
void StretchBilinear(const cv::Mat& src, cv::Mat& dst);

// `src` shrunk to `dst`'s size by averaging the area each pixel covers:
// halved while it is at least twice `dst`, then bilinear for the rest, less
// than a factor of two. False, with nothing drawn, when `dst` is larger
// than `src` or either is not 8-bit with 3 channels.
bool ShrinkByArea(const cv::Mat& src, cv::Mat& dst);

}  // namespace mvcam
