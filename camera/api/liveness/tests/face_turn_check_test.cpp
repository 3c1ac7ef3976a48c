// The face-turn check on landmark sets made by hand.
#include "api/liveness/face_turn_check.h"

#include <gtest/gtest.h>

namespace {

using mvcam::FaceRecord;
using mvcam::FaceTurnCheck;

const FaceRecord kFace{100, 100, 200, 200};

// Eyes, nose, mouth corners of a frontal face; the nose moved by `noseShift`
// pixels to the right, the mouth `mouth` pixels wide.
std::vector<cv::Point> Points(int noseShift = 0, int mouth = 60) {
  return {{160, 170}, {240, 170}, {200 + noseShift, 210}, {200 - mouth / 2, 250}, {200 + mouth / 2, 250}};
}

TEST(FaceTurnCheck, AFaceCountsFrom32400Pixels) {
  EXPECT_FALSE(FaceTurnCheck::Usable({0, 0, 179, 180}));  // 32220
  EXPECT_TRUE(FaceTurnCheck::Usable({0, 0, 180, 180}));
  EXPECT_TRUE(FaceTurnCheck::Usable({0, 0, 179, 200}));   // 35800
  EXPECT_FALSE(FaceTurnCheck::Usable({0, 0, 0, 100000}));
}

TEST(FaceTurnCheck, TheWidestMouthBecomesTheReferenceWithoutARecord) {
  FaceTurnCheck check;
  auto p = Points();
  EXPECT_FALSE(check.Feed(&kFace, &p));
  // The same width again is not wider, so this frame is measured and recorded as a deviation of
  // about 0.
  EXPECT_TRUE(check.Feed(&kFace, &p));
  auto wider = Points(0, 70);
  EXPECT_FALSE(check.Feed(&kFace, &wider)) << "a wider mouth replaces the reference";
  EXPECT_EQ(check.recorded(), 1);
  EXPECT_EQ(check.hits(), 0);
}

TEST(FaceTurnCheck, AStillFaceIsNotProvenAfterFiftyFrames) {
  FaceTurnCheck check;
  auto p = Points();
  // This frame only sets the reference, so the loop records 49 and the Feed after it the fiftieth,
  // which reaches kMaxRecorded.
  check.Feed(&kFace, &p);
  for (int i = 0; i < 49; ++i) {
    EXPECT_TRUE(check.Feed(&kFace, &p));
    EXPECT_FALSE(check.Done());
  }
  check.Feed(&kFace, &p);
  EXPECT_TRUE(check.Done());
  EXPECT_EQ(check.Result(), 0);
}

TEST(FaceTurnCheck, FiveTurnedFramesProveALiveFace) {
  FaceTurnCheck check;
  auto p = Points();
  check.Feed(&kFace, &p);
  // The other four points match the reference, so the nose is expected at (200, 210) and the shift
  // alone is the deviation.
  auto turned = Points(15);  // 15 / 60 = 0.25 of the mouth's width
  auto slight = Points(11);  // 0.18: not a hit
  for (int i = 0; i < 4; ++i) {
    check.Feed(&kFace, &turned);
    check.Feed(&kFace, &slight);
    check.Feed(nullptr, nullptr);  // a frame without a usable face records 0
  }
  EXPECT_FALSE(check.Done());
  EXPECT_EQ(check.hits(), 4);
  check.Feed(&kFace, &turned);
  EXPECT_TRUE(check.Done());
  EXPECT_EQ(check.Result(), 1);
  // Four rounds of three frames and the last turn; the reference frame is not counted.
  EXPECT_EQ(check.recorded(), 13);
}

TEST(FaceTurnCheck, SmallFacesRecordZero) {
  FaceTurnCheck check;
  auto p = Points();
  const FaceRecord small{0, 0, 179, 180};
  EXPECT_TRUE(check.Feed(&small, &p)) << "not used as reference either";
  EXPECT_EQ(check.recorded(), 1);
  // The small face left no mouth width behind, so this one is still the first and becomes the
  // reference.
  EXPECT_FALSE(check.Feed(&kFace, &p));
}

TEST(FaceTurnCheck, TheNoseFollowsTheTransformOfTheOtherPoints) {
  std::vector<cv::Point2f> ref = {{160, 170}, {240, 170}, {170, 250}, {230, 250}};
  std::vector<cv::Point2f> moved;
  for (auto& q : ref) moved.emplace_back(q.x + 30, q.y - 10);
  // A plain move by (30, -10) takes the nose from (200, 210) to (230, 200).
  cv::Point2d nose = FaceTurnCheck::PredictedNose(ref, {200, 210}, moved);
  EXPECT_NEAR(nose.x, 230, 1e-6);
  EXPECT_NEAR(nose.y, 200, 1e-6);
  std::vector<cv::Point2f> scaled;
  for (auto& q : ref) scaled.emplace_back(q.x * 2, q.y * 2);
  // Doubling the points doubles the nose's place too, to (400, 420).
  nose = FaceTurnCheck::PredictedNose(ref, {200, 210}, scaled);
  EXPECT_NEAR(nose.x, 400, 1e-6);
  EXPECT_NEAR(nose.y, 420, 1e-6);
}

}  // namespace
