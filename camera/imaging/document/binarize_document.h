// Black-and-white pages: dark text on white, whatever the lighting.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

// What the capture pipeline passes to BinarizeDocument.
constexpr int kBinarizeElementSize = 10;
constexpr int kBinarizeBackgroundBase = 121;
constexpr double kBinarizeEdgeWeight = 0.35;

// A new one-channel picture of the input's size holding 0 (black) and 255
// (white). Away from edges a pixel is white when it is no more than a
// small contrast (at most 30) below the paper brightness estimated around
// it; on edges it is white when it lies above a local threshold between the
// brightest and darkest values nearby. The input (grey or blue-green-red,
// 8-bit) is not changed. An empty picture, one too small to estimate a
// background from (under 5 pixels on a side), or an element size under 1
// gives an empty picture.
cv::Mat BinarizeDocument(int elementSize, const cv::Mat& picture, int backgroundBase, double edgeWeight);

}  // namespace mvcam
