// Removes isolated dark specks (1 to 4 pixels) from a black-and-white page.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

// Pixels below this value are dark.
constexpr int kSpeckDarkBelow = 125;
// Dark regions (8-connected) of fewer pixels than this become white.
constexpr int kSpeckMaxSize = 5;

// In place on a one-channel 8-bit picture: every dark region of 1 to 4
// pixels becomes 255. False, with nothing changed, for a picture with more
// than one channel or not 8-bit; else true.
bool RemoveSpecks(cv::Mat& picture);

// Collects the whole dark region around `seed` (marking it in `visited`, a
// one-channel 8-bit map of the picture's size) and whitens it when small.
// Grows the region with an explicit stack, so a page-sized region is fine.
void FillSpeck(cv::Point seed, cv::Mat& picture, cv::Mat& visited);

}  // namespace mvcam
