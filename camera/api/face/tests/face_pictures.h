// Pictures with a real face for the face tests. The photograph comes from
// the Debian package opencv-doc (installed by scripts/setup.sh); tests that
// need it skip with a clear message when it is not there.
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace mvcam_test {

// The photograph, or empty when the package is missing.
std::string FacePhotoPath();
// Its face region (about 37 pixels wide at 1:1) scaled by `scale`: at 6 the
// face is about 200 pixels wide.
cv::Mat FaceCloseUp(double scale);
// The player's head filling a 4:3 picture of `size`: at 640x480 the face
// is about 218 pixels wide, at 320x240 about 112.
cv::Mat FaceFilling(cv::Size size);
// A picture of the same size as `like` with nothing that looks like a face.
cv::Mat FacelessPicture(int width, int height);
// `picture` pasted onto a grey canvas of the given size at (x, y).
cv::Mat OnCanvas(const cv::Mat& picture, int width, int height, int x, int y);

}  // namespace mvcam_test

#define MVCAM_NEED_FACE_PHOTO()                                                                          \
  if (mvcam_test::FacePhotoPath().empty())                                                               \
  GTEST_SKIP() << "needs a photograph with a face: /usr/share/doc/opencv-doc/examples/data/messi5.jpg " \
                  "from the Debian package opencv-doc (scripts/setup.sh installs it)"
