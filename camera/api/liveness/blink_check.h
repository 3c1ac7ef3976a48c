// The blink liveness check, frame by frame: the eye box of the first eye
// landmark is scored by the liveness library, and each change from an open
// to a closed eye counts one blink.
#pragma once

#include "api/face/face_records.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace mvcam {

class BlinkCheck {
 public:
  static constexpr int kMinFaceSide = 180;
  static constexpr float kClosedBelow = -1.0f;
  static constexpr int kBlinksToEnd = 4;  // the check ends at the fourth

  // Whether a face counts for the check.
  static bool Usable(const FaceRecord& face);

  struct EyeQuery {
    cv::Rect face;  // clipped to the frame
    cv::Rect eye;   // the eye box of landmark 0, relative to `face`
  };
  // The face region and eye box to score, or nothing when the frame is
  // skipped (eyes too near the frame's edges, the box left of the face, the
  // face not inside the frame).
  static std::optional<EyeQuery> EyeBox(const cv::Size& frame, const FaceRecord& face,
                                        const std::vector<cv::Point>& points);

  void Score(float score);
  bool Done() const { return blinks_ >= kBlinksToEnd; }
  int blinks() const { return blinks_; }

 private:
  bool closed_ = false;
  int blinks_ = 0;
};

}  // namespace mvcam
