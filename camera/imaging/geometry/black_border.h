// Whitening of black areas that reach the edge of a black-and-white page
// (the shadow of the book edge, the dark desk around a cut page).
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace mvcam {

// Marks every pixel of value 0 that is 8-connected to the picture's edge
// within the band `fraction` of the size wide, keeps the marks broad enough
// to hold a 21-pixel disc (the outside of the picture counting as marked)
// and turns them white. False, with the picture unchanged, when it is empty
// or has more than one channel.
bool RemoveBlackBorder(cv::Mat& picture, float fraction);

// The fill of RemoveBlackBorder: from `seed`, marks 255 in `marks` every
// pixel of value 0 reachable through such pixels outside `inner`. False when
// a picture is empty, the sizes differ or the seed is not 0.
bool FloodBorderBand(const cv::Mat& picture, cv::Point seed, const cv::Rect& inner,
                     cv::Mat& marks);

}  // namespace mvcam
