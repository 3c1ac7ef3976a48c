// Faces for the stand-ins of the face libraries: detection with OpenCV's
// Haar cascades (opencv-data), five landmark points from the face box and
// the eyes found in it, and a similarity score of two face crops.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace facekit {

// Where opencv-data installs its cascades.
constexpr char kDefaultCascadeFolder[] = "/usr/share/opencv4/haarcascades";

// Landmark order: 0 and 1 the eyes (left to right in the picture), 2 the
// nose, 3 and 4 the mouth corners (left to right).
using Landmarks = std::array<cv::Point, 5>;

class Detector {
 public:
  // Loads the face and eye cascades from `folder`; false when either is
  // missing.
  bool Load(const std::string& folder, int minFaceSize = 24);

  // Faces in a BGR or grey picture, largest first.
  std::vector<cv::Rect> Faces(const cv::Mat& picture) const;
  Landmarks Points(const cv::Mat& picture, const cv::Rect& face) const;
  // Whether an open eye shows in the picture (an eye region).
  bool EyeOpen(const cv::Mat& region) const;

 private:
  // OpenCV does not promise that one classifier serves several threads.
  mutable std::mutex lock_;
  mutable cv::CascadeClassifier face_;
  mutable cv::CascadeClassifier eye_;
  int minFaceSize_ = 24;
};

// Grey, equalised copy of a BGR or grey picture.
cv::Mat Grey(const cv::Mat& picture);

// 0 to 100: normalised correlation of the two face crops, each scaled to
// the same size and equalised.
int CompareFaces(const cv::Mat& a, const cv::Rect& faceA, const cv::Mat& b, const cv::Rect& faceB);

}  // namespace facekit
