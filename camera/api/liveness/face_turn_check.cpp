/*
 * Keeps the frame with the widest mouth as the frontal reference and measures, in later frames,
 * how far the nose lies from where that reference predicts it. Feed sorts each frame into new
 * reference, zero record or measured deviation; Record counts the last two, and those counts
 * decide Done and Result.
 */
#include "api/liveness/face_turn_check.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace mvcam {

bool FaceTurnCheck::Usable(const FaceRecord& face) {
  // The sign tests keep two negative sides from giving a positive area, and the 64-bit product
  // cannot overflow.
  return face.width > 0 && face.height > 0 && static_cast<int64_t>(face.width) * face.height >= kMinFaceArea;
}

void FaceTurnCheck::Record(double deviation) {
  ++recorded_;
  if (deviation > kHitDeviation) ++hits_;
}

cv::Point2d FaceTurnCheck::PredictedNose(const std::vector<cv::Point2f>& reference, const cv::Point2f& referenceNose,
                                         const std::vector<cv::Point2f>& now) {
  cv::Mat m = cv::getPerspectiveTransform(reference, now);  // 3 x 3, doubles
  const double* r0 = m.ptr<double>(0);
  const double* r1 = m.ptr<double>(1);
  return {r0[0] * referenceNose.x + r0[1] * referenceNose.y + r0[2],
          r1[0] * referenceNose.x + r1[1] * referenceNose.y + r1[2]};
}

bool FaceTurnCheck::Feed(const FaceRecord* face, const std::vector<cv::Point>* points) {
  if (!face || !points || points->size() < 5 || !Usable(*face)) {
    Record(0);
    return true;
  }
  const auto& p = *points;
  double mouth = std::hypot(p[3].x - p[4].x, p[3].y - p[4].y);
  // The first usable face with a mouth wider than 0 lands here; an equal width later does not
  // replace the reference.
  if (mouth > widestMouth_) {
    widestMouth_ = mouth;
    reference_ = {cv::Point2f(p[0]), cv::Point2f(p[1]), cv::Point2f(p[3]), cv::Point2f(p[4])};
    referenceNose_ = cv::Point2f(p[2]);
    return false;
  }
  // A mouth of no width gives no scale to measure by.
  if (reference_.empty() || mouth <= 0) {
    Record(0);
    return true;
  }
  std::vector<cv::Point2f> now = {cv::Point2f(p[0]), cv::Point2f(p[1]), cv::Point2f(p[3]), cv::Point2f(p[4])};
  cv::Point2d predicted = PredictedNose(reference_, referenceNose_, now);
  // Dividing by the mouth's width makes the measure independent of the face's size in the picture.
  double deviation = std::hypot(p[2].x - predicted.x, p[2].y - predicted.y) / mouth;
  // A transform without a finite result counts towards the frame limit but not as a hit.
  Record(std::isfinite(deviation) ? deviation : 0);
  return true;
}

}  // namespace mvcam
