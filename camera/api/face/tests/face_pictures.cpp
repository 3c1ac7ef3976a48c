/*
 * Makes the input pictures for the face tests: enlarged cut-outs of one photograph, a drawn scene
 * without a face, and a grey canvas to place a picture on. The photograph is read anew on each
 * call, and an unreadable one yields an empty picture instead of an error.
 */
#include "face_pictures.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

namespace mvcam_test {

namespace {
constexpr char kPhoto[] = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
// The player's face with some room around it.
const cv::Rect kFaceRegion(185, 52, 120, 120);
// A 4:3 region the head fills.
const cv::Rect kHeadRegion(196, 74, 100, 75);
}  // namespace

std::string FacePhotoPath() { return access(kPhoto, R_OK) == 0 ? kPhoto : ""; }

cv::Mat FaceCloseUp(double scale) {
  cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
  if (photo.empty()) return photo;
  cv::Mat big;
  // With an empty size, resize uses the factors: scale 3 turns 120 x 120 into 360 x 360.
  cv::resize(photo(kFaceRegion), big, cv::Size(), scale, scale, cv::INTER_CUBIC);
  return big;
}

cv::Mat FaceFilling(cv::Size size) {
  cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
  if (photo.empty()) return photo;
  cv::Mat picture;
  cv::resize(photo(kHeadRegion), picture, size, 0, 0, cv::INTER_CUBIC);
  return picture;
}

cv::Mat FacelessPicture(int width, int height) {
  cv::Mat picture(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / width), 120, static_cast<uchar>(y * 255 / height));
  cv::rectangle(picture, {width / 5, height / 5, width / 4, height / 3}, cv::Scalar(20, 200, 40), cv::FILLED);
  return picture;
}

cv::Mat OnCanvas(const cv::Mat& picture, int width, int height, int x, int y) {
  cv::Mat canvas(height, width, CV_8UC3, cv::Scalar(128, 128, 128));
  // The region shares the canvas's pixels, so the copy lands in the canvas; it must fit inside, or
  // OpenCV throws.
  picture.copyTo(canvas(cv::Rect(x, y, picture.cols, picture.rows)));
  return canvas;
}

}  // namespace mvcam_test
