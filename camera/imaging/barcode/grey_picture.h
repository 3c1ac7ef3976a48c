// Grey copies of pictures for the barcode reader.
#pragma once

#include <opencv2/core/mat.hpp>

namespace mvcam {

// The picture itself when it is grey; three and four channels converted
// with the blue-green-red weights (0.114 B + 0.587 G + 0.299 R); any other
// channel count gives its first channel. Always continuous.
cv::Mat GreyPicture(const cv::Mat& picture);

}  // namespace mvcam
