// The face engine bridge against the FaceEngine stand-in: binding, and the
// largest face with its landmarks in real pictures.
#include "api/face/face_engine_lib.h"
#include "api/frame/error_codes.h"
#include "api/outside/tests/standin_script.h"
#include "face_pictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

using mvcam::FaceEngineLib;
using mvcam::FaceRecord;
using mvcam_test::CountLines;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
namespace err = mvcam::err;

constexpr char kVar[] = "FACEENGINE_SCRIPT";

TEST(FaceEngineBridge, BindingCodes) {
  struct Case {
    const char* name;
    const char* script;
    std::wstring folder;
    int code;
    bool destroyed;  // an engine was made and destroyed again
  } cases[] = {
      {"library missing", "", L"/nonexistent/", err::kFaceEngineLibrary, false},
      {"initialiser missing", "missing = InitializeFaceEngine", StandInFolder(), err::kFaceEngineNotCreated, false},
      {"verification missing", "missing = FaceVertification", StandInFolder(), err::kFaceEngineNotCreated, true},
      {"destroyer missing", "missing = DestroyFaceEngine", StandInFolder(), err::kFaceEngineNotCreated, false},
      {"no engine", "init = 0", StandInFolder(), err::kFaceEngineNotCreated, false},
      {"cascades missing", "cascades = /nonexistent", StandInFolder(), err::kFaceEngineNotCreated, false},
      {"ready", "", StandInFolder(), err::kOk, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before lib and so destroyed after it: the script is still in place when the library
    // is released.
    StandInScript script(kVar, c.script);
    // A fresh, empty pointer per case, because BindFaceEngine binds only when no record is held.
    std::unique_ptr<FaceEngineLib> lib;
    EXPECT_EQ(mvcam::BindFaceEngine(lib, c.folder), c.code);
    EXPECT_EQ(lib != nullptr, c.code == err::kOk);
    auto journal = script.Journal();
    if (c.code == err::kFaceEngineNotCreated) {
      EXPECT_EQ(journal.back(), "unload") << "unloaded again";
      EXPECT_EQ(CountLines(journal, "DestroyFaceEngine"), c.destroyed ? 1 : 0);
    }
    if (c.code == err::kOk) {
      EXPECT_TRUE(lib->ready());
      // Dropping the record must destroy the engine first and unload second, since the destroy
      // function is code inside the library. The last two journal lines show that order.
      lib.reset();
      journal = script.Journal();
      ASSERT_GE(journal.size(), 2u);
      EXPECT_EQ(journal[journal.size() - 2], "DestroyFaceEngine");
      EXPECT_EQ(journal.back(), "unload");
    }
  }
}

TEST(FaceEngineBridge, CallsBeforeBindingAndBadFrames) {
  FaceEngineLib unbound;
  FaceRecord face{};
  // Starts with one stale point, so that the emptying can be seen even when the call fails for
  // want of an engine.
  std::vector<cv::Point> points{{1, 1}};
  cv::Mat frame(100, 100, CV_8UC3, cv::Scalar::all(100));
  EXPECT_EQ(unbound.DetectLargestFace(frame, &face), err::kFaceEngineMissing);
  EXPECT_EQ(unbound.DetectFaceLandmarks(frame, &face, &points), err::kFaceEngineMissing);
  EXPECT_TRUE(points.empty()) << "emptied first";

  StandInScript script(kVar);
  std::unique_ptr<FaceEngineLib> lib;
  ASSERT_EQ(mvcam::BindFaceEngine(lib, StandInFolder()), err::kOk);
  EXPECT_EQ(lib->DetectLargestFace(cv::Mat(), &face), err::kFaceEmptyFrame);
  EXPECT_EQ(lib->DetectFaceLandmarks(cv::Mat(), &face, &points), err::kFaceEmptyFrame);
  cv::Mat faceless = mvcam_test::FacelessPicture(320, 240);
  EXPECT_EQ(lib->DetectLargestFace(faceless, &face), err::kNoFace);
  EXPECT_EQ(lib->DetectFaceLandmarks(faceless, &face, &points), err::kNoFace);
  // The same picture gave kNoFace a moment ago; with the scripted result it must give
  // kFaceDetectFailed, so a failing detector is told apart from an empty scene.
  script.Write("detect_result = 5");
  EXPECT_EQ(lib->DetectLargestFace(faceless, &face), err::kFaceDetectFailed);
}

TEST(FaceEngineBridge, TheLargestFaceWins) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script(kVar);
  std::unique_ptr<FaceEngineLib> lib;
  ASSERT_EQ(mvcam::BindFaceEngine(lib, StandInFolder()), err::kOk);
  // The 120-pixel face region becomes 240 and 420 pixels square. Placed at x 20 and x 350 on the
  // 800 x 500 canvas, the two end at 260 and 770 and do not overlap.
  cv::Mat small = mvcam_test::FaceCloseUp(2), large = mvcam_test::FaceCloseUp(3.5);
  cv::Mat frame = mvcam_test::OnCanvas(small, 800, 500, 20, 20);
  large.copyTo(frame(cv::Rect(350, 50, large.cols, large.rows)));

  FaceRecord face{};
  ASSERT_EQ(lib->DetectLargestFace(frame, &face), err::kOk);
  cv::Rect box(face.x, face.y, face.width, face.height);
  // An intersection equal to the box itself means that the box lies wholly inside the larger
  // picture.
  EXPECT_EQ(box & cv::Rect(350, 50, large.cols, large.rows), box) << "inside the larger picture";
  // A face about 37 pixels wide at 1:1 comes to about 74 at scale 2 and 130 at 3.5, so 90
  // separates the two.
  EXPECT_GT(face.width, 90);

  // A grey frame and a view into a larger frame go in as packed BGR rows.
  cv::Mat grey;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  FaceRecord greyFace{};
  ASSERT_EQ(lib->DetectLargestFace(grey, &greyFace), err::kOk);
  // Detection on grey may shift the box a little; a quarter of the face width, about 32 pixels
  // here, is allowed.
  EXPECT_NEAR(greyFace.x, face.x, face.width / 4);
  FaceRecord viewFace{};
  // The view keeps the 2400-byte row step of the full frame though its own rows hold 1500 bytes,
  // so passing its data on unpacked would skew the picture. It starts at x 300, which leaves the
  // small face out and is added back before comparing.
  ASSERT_EQ(lib->DetectLargestFace(frame(cv::Rect(300, 0, 500, 500)), &viewFace), err::kOk);
  EXPECT_NEAR(viewFace.x + 300, face.x, face.width / 4);
}

TEST(FaceEngineBridge, LandmarksOfTheLargestFace) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script(kVar);
  std::unique_ptr<FaceEngineLib> lib;
  ASSERT_EQ(mvcam::BindFaceEngine(lib, StandInFolder()), err::kOk);
  // At scale 4 the picture is 480 pixels square and fills x 100 to 580 and y 40 to 520 of the
  // canvas.
  cv::Mat frame = mvcam_test::OnCanvas(mvcam_test::FaceCloseUp(4), 640, 560, 100, 40);
  FaceRecord face{};
  std::vector<cv::Point> points;
  ASSERT_EQ(lib->DetectFaceLandmarks(frame, &face, &points), err::kOk);
  ASSERT_EQ(points.size(), 5u);
  cv::Rect box(face.x, face.y, face.width, face.height);
  for (auto& p : points) EXPECT_TRUE(box.contains(p)) << p;
  // Left and right are meant as seen in the picture. These comparisons pin the order of the
  // points, which a check against the box alone would not notice.
  EXPECT_LT(points[0].x, points[1].x) << "eyes left to right";
  EXPECT_LT(std::max(points[0].y, points[1].y), points[2].y) << "nose below the eyes";
  EXPECT_LT(points[2].y, std::min(points[3].y, points[4].y)) << "mouth below the nose";
  EXPECT_LT(points[3].x, points[4].x);
}

}  // namespace
