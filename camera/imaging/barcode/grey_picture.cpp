/*
 * Picks the conversion by channel count; a grey picture shares the caller's pixels, and is copied
 * only when its rows have gaps between them.
 */
#include "imaging/barcode/grey_picture.h"

#include <opencv2/imgproc.hpp>

namespace mvcam {

cv::Mat GreyPicture(const cv::Mat& picture) {
  cv::Mat grey;
  switch (picture.channels()) {
    case 1: grey = picture; break;
    case 3: cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY); break;
    case 4: cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY); break;
    default: cv::extractChannel(picture, grey, 0); break;
  }
  return grey.isContinuous() ? grey : grey.clone();
}

}  // namespace mvcam
