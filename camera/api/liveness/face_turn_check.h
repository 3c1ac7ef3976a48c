// The face-turn liveness check, frame by frame: a live face turning its
// head moves the nose away from where the eyes and mouth corners of a
// frontal reference put it; a flat picture does not.
#pragma once

#include "api/face/face_records.h"

#include <opencv2/core.hpp>

#include <vector>

namespace mvcam {

class FaceTurnCheck {
 public:
  // Faces smaller than this (width × height) are not used.
  static constexpr int64_t kMinFaceArea = 32400;
  static constexpr double kHitDeviation = 0.2;
  static constexpr int kHitsForAlive = 5;
  static constexpr int kMaxRecorded = 50;

  // Whether a face counts for the check.
  static bool Usable(const FaceRecord& face);

  // One frame: `face` with its five points, or null for a frame without a
  // usable face (recorded as 0). Returns false when the frame became the
  // new reference (nothing recorded, the next frame follows at once), true
  // when a deviation was recorded.
  bool Feed(const FaceRecord* face, const std::vector<cv::Point>* points);

  bool Done() const { return hits_ >= kHitsForAlive || recorded_ >= kMaxRecorded; }
  // 1 alive, 0 not proven: at least five recorded deviations above 0.2.
  int Result() const { return hits_ >= kHitsForAlive ? 1 : 0; }
  int recorded() const { return recorded_; }
  int hits() const { return hits_; }

  // Where the reference's nose lands in a frame with landmarks `now`
  // (points 0, 1, 3, 4 carried by the perspective transform between the
  // two sets; the first two components of the result, as they are).
  static cv::Point2d PredictedNose(const std::vector<cv::Point2f>& reference, const cv::Point2f& referenceNose,
                                   const std::vector<cv::Point2f>& now);

 private:
  void Record(double deviation);

  double widestMouth_ = 0;
  std::vector<cv::Point2f> reference_;  // landmarks 0, 1, 3, 4
  cv::Point2f referenceNose_;
  int recorded_ = 0;
  int hits_ = 0;
};

}  // namespace mvcam
