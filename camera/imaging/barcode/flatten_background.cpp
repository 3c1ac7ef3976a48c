/*
 * Turns a picture into black and white by judging each pixel against its surroundings. The picture
 * is shrunk to a tenth, a median there wipes out print finer than the window, and the result is
 * stretched back to full size as the threshold map. Working on the small copy keeps the wide
 * median cheap.
 */
#include "imaging/barcode/flatten_background.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "imaging/barcode/grey_picture.h"

namespace mvcam {

cv::Mat FlattenBackground(const cv::Mat& picture, int filterBase, int offset) {
  if (picture.empty() || picture.depth() != CV_8U) return cv::Mat();
  const cv::Mat grey = GreyPicture(picture);

  // The tenth as the image library rounds it (halves to even); a picture
  // whose tenth rounds to nothing keeps a one-pixel background.
  const cv::Size rounded(cvRound(grey.cols * 0.1), cvRound(grey.rows * 0.1));
  cv::Mat background;
  if (rounded.width > 0 && rounded.height > 0)
    cv::resize(grey, background, cv::Size(), 0.1, 0.1, cv::INTER_LINEAR);
  else
    cv::resize(grey, background, cv::Size(std::max(1, rounded.width), std::max(1, rounded.height)), 0, 0,
               cv::INTER_LINEAR);
  // Doubling and adding one keeps the aperture odd, as medianBlur requires. A filterBase of 5
  // gives 21 / 20 = 1 and so 3; 4 gives 1, and the median is skipped.
  const long aperture = ((4L * filterBase + 1) / 20) * 2 + 1;
  if (aperture >= 3) cv::medianBlur(background, background, int(aperture));
  cv::resize(background, background, grey.size(), 0, 0, cv::INTER_LINEAR);

  cv::Mat flat(grey.size(), CV_8U);
  for (int y = 0; y < grey.rows; ++y) {
    const uchar* g = grey.ptr<uchar>(y);
    const uchar* b = background.ptr<uchar>(y);
    uchar* out = flat.ptr<uchar>(y);
    for (int x = 0; x < grey.cols; ++x) {
      // With background 20 and offset 30 the level is held at 0, so a pure black pixel still comes
      // out black.
      const int level = std::max(0, int(b[x]) - offset);
      out[x] = g[x] > level ? 255 : 0;
    }
  }
  return flat;
}

}  // namespace mvcam
