/*
 * Finds faces and eyes with two cascade classifiers and scores how alike two faces look. Pictures
 * pass through Grey first, so detection and comparison work on one equalised channel. Load fills
 * both classifiers and has to come before detection. The detection methods share these classifiers
 * and take the lock around each run.
 */
#include "face_kit.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace facekit {

// The result never shares pixels with `picture`: a picture of one channel is cloned, since
// equalising in place would otherwise change the caller's data. Equalising needs 8-bit pixels.
cv::Mat Grey(const cv::Mat& picture) {
  cv::Mat grey;
  if (picture.channels() == 3)
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  else if (picture.channels() == 4)
    cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
  else
    grey = picture.clone();
  cv::equalizeHist(grey, grey);
  return grey;
}

bool Detector::Load(const std::string& folder, int minFaceSize) {
  std::lock_guard<std::mutex> lock(lock_);
  minFaceSize_ = minFaceSize > 0 ? minFaceSize : 24;
  // The "alt" cascade keeps to real faces where the default one also finds
  // faces in busy backgrounds.
  return face_.load(folder + "/haarcascade_frontalface_alt.xml") && eye_.load(folder + "/haarcascade_eye.xml");
}

std::vector<cv::Rect> Detector::Faces(const cv::Mat& picture) const {
  std::vector<cv::Rect> faces;
  if (picture.empty()) return faces;
  cv::Mat grey = Grey(picture);
  {
    // The lock covers only the classifier run; the grey conversion above needs no shared state.
    std::lock_guard<std::mutex> lock(lock_);
    face_.detectMultiScale(grey, faces, 1.1, 3, 0, cv::Size(minFaceSize_, minFaceSize_));
  }
  // Callers take element 0 as the main face, or cut the list to their room and keep the largest.
  std::stable_sort(faces.begin(), faces.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
  return faces;
}

Landmarks Detector::Points(const cv::Mat& picture, const cv::Rect& face) const {
  // Turns fractions of the face box into picture coordinates: with x 100 and width 200, 0.31 gives
  // 100 + 62 = 162.
  auto at = [&](double fx, double fy) {
    return cv::Point(face.x + static_cast<int>(std::lround(fx * face.width)),
                     face.y + static_cast<int>(std::lround(fy * face.height)));
  };
  // Where eyes, nose and mouth sit in a frontal face box.
  Landmarks points = {at(0.31, 0.38), at(0.69, 0.38), at(0.50, 0.60), at(0.35, 0.78), at(0.65, 0.78)};
  // Eyes are sought in the upper half only, clipped to the picture because a box reaching outside
  // cannot be cut from it.
  cv::Rect upper = cv::Rect(face.x, face.y, face.width, face.height / 2) & cv::Rect(0, 0, picture.cols, picture.rows);
  if (upper.area() <= 0) return points;
  cv::Mat grey = Grey(picture(upper));
  std::vector<cv::Rect> eyes;
  {
    std::lock_guard<std::mutex> lock(lock_);
    int least = std::max(8, face.width / 8);
    eye_.detectMultiScale(grey, eyes, 1.1, 3, 0, cv::Size(least, least));
  }
  if (eyes.size() < 2) return points;
  std::sort(eyes.begin(), eyes.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
  // Eye boxes are relative to `upper`, so its corner is added to get back to picture coordinates.
  cv::Point e0 = (eyes[0].tl() + eyes[0].br()) / 2 + upper.tl();
  cv::Point e1 = (eyes[1].tl() + eyes[1].br()) / 2 + upper.tl();
  // In a face 200 wide, centres less than 40 apart count as one eye, and the estimated points
  // stay.
  if (std::abs(e0.x - e1.x) < face.width / 5) return points;  // one eye found twice
  if (e1.x < e0.x) std::swap(e0, e1);
  points[0] = e0;
  points[1] = e1;
  return points;
}

bool Detector::EyeOpen(const cv::Mat& region) const {
  if (region.empty()) return false;
  cv::Mat grey = Grey(region);
  std::vector<cv::Rect> eyes;
  std::lock_guard<std::mutex> lock(lock_);
  // A region of 60 x 30 asks for eyes of at least 10 pixels; below 24 on the shorter side the
  // floor of 8 applies.
  int least = std::max(8, std::min(grey.cols, grey.rows) / 3);
  eye_.detectMultiScale(grey, eyes, 1.05, 2, 0, cv::Size(least, least));
  return !eyes.empty();
}

namespace {

cv::Mat FaceCrop(const cv::Mat& picture, const cv::Rect& face) {
  constexpr int kSide = 96;
  cv::Rect box = face & cv::Rect(0, 0, picture.cols, picture.rows);
  if (box.area() <= 0) return cv::Mat();
  cv::Mat crop;
  cv::resize(Grey(picture(box)), crop, cv::Size(kSide, kSide), 0, 0, cv::INTER_AREA);
  cv::equalizeHist(crop, crop);
  cv::Mat real;
  // Floating point keeps the negative values that arise when CompareFaces subtracts the mean.
  crop.convertTo(real, CV_32F);
  return real;
}

}  // namespace

int CompareFaces(const cv::Mat& a, const cv::Rect& faceA, const cv::Mat& b, const cv::Rect& faceB) {
  cv::Mat ca = FaceCrop(a, faceA), cb = FaceCrop(b, faceB);
  if (ca.empty() || cb.empty()) return 0;
  cv::Scalar meanA, devA, meanB, devB;
  cv::meanStdDev(ca, meanA, devA);
  cv::meanStdDev(cb, meanB, devB);
  // A crop of one even shade has no deviation and would make the correlation divide by zero.
  if (devA[0] <= 0 || devB[0] <= 0) return 0;
  double r = cv::mean((ca - meanA[0]).mul(cb - meanB[0]))[0] / (devA[0] * devB[0]);
  // Opposite patterns give a negative correlation and score 0; 0.734 scores 73.
  return static_cast<int>(std::lround(std::clamp(r, 0.0, 1.0) * 100));
}

}  // namespace facekit
