// Face tracking through the built library on a virtual camera filming a
// face: cut-page type 3 keeps the crop box on the face and captures the
// square around it; type 4 captures the face once by itself, tells the
// receiver window and ends; a stop while the tracking thread waits in its
// send to a window of the stopping thread does not lock up.
#include "face_camera_library.h"

#include <w32/path.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using mvcam_test::FaceCameraLibrary;
using mvcam_test::ReceiverWindow;

constexpr UINT kFaceCaptured = 50000;

class FaceTrackingExports : public FaceCameraLibrary {
 protected:
  // The automatic captures written so far.
  std::vector<fs::path> FaceFiles() const {
    std::vector<fs::path> files;
    fs::path folder = fs::path(tmp_) / "MVTemp";
    if (fs::is_directory(folder))
      for (auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("FaceTmp", 0) == 0) files.push_back(entry.path());
    return files;
  }
};

TEST_F(FaceTrackingExports, TypeThreeKeepsTheCropBoxOnTheFace) {
  MVCAM_FILM_FACE(320, 240);
  ASSERT_EQ(start_(0, nullptr), 1) << LastCode();
  RECT box{};
  EXPECT_FALSE(CropBox(&box));
  ASSERT_EQ(setCutPage_(0, 3), 1);
  ASSERT_TRUE(Eventually([&] { return CropBox(&box) && box.right > box.left; }));
  // The head fills the picture; its face is about 112 pixels wide near the
  // middle.
  const int side = box.right - box.left;
  EXPECT_NEAR(side, 112, 25);
  EXPECT_NEAR((box.left + box.right) / 2, 160, 30);
  EXPECT_NEAR((box.top + box.bottom) / 2, 120, 30);

  // A capture takes the square half as large again around the box.
  ASSERT_EQ(capture_(0, Under("face.jpg").c_str()), 1) << LastCode();
  cv::Mat face = cv::imread(tmp_ + "/face.jpg");
  EXPECT_EQ(face.cols, face.rows);
  EXPECT_NEAR(face.cols, side * 3 / 2, 12);
  EXPECT_TRUE(FaceFiles().empty()) << "type 3 captures nothing by itself";

  // Type 0 stops the tracking and takes the box away for good.
  ASSERT_EQ(setCutPage_(0, 0), 1);
  EXPECT_FALSE(CropBox(&box));
  PumpFor(300);
  EXPECT_FALSE(CropBox(&box));
}

TEST_F(FaceTrackingExports, TypeFourCapturesTheFaceOnceAndTellsTheReceiver) {
  MVCAM_FILM_FACE(320, 240);
  // In the caller's window: the test's thread runs the preview canvas.
  ASSERT_EQ(start_(0, caller_), 1) << LastCode();
  ReceiverWindow receiver;
  ASSERT_EQ(setReceiver_(receiver.hwnd()), 1);
  ASSERT_EQ(setCutPage_(0, 4), 1);
  ASSERT_TRUE(receiver.PumpUntil(1, std::chrono::seconds(10)));
  const ReceiverWindow::Got got = receiver.got()[0];  // a copy: more messages grow the list
  EXPECT_EQ(got.message, kFaceCaptured);
  EXPECT_EQ(got.lParam, 0);
  std::string host = w32::ToHostPath(got.text);
  EXPECT_EQ(fs::path(host).parent_path(), fs::path(tmp_) / "MVTemp") << host;
  EXPECT_EQ(fs::path(host).filename().string().rfind("FaceTmp", 0), 0u) << host;
  cv::Mat face = cv::imread(host);
  ASSERT_FALSE(face.empty()) << host;
  EXPECT_EQ(face.cols, face.rows) << "the square around the face";
  EXPECT_GT(face.cols, 100);

  // The thread ended with its capture: nothing more comes.
  PumpFor(500);
  EXPECT_EQ(receiver.got().size(), 1u);
  EXPECT_EQ(FaceFiles().size(), 1u);

  // Type 4 again starts a new tracking for one more capture.
  ASSERT_EQ(setCutPage_(0, 4), 1);
  ASSERT_TRUE(receiver.PumpUntil(2, std::chrono::seconds(10)));
  EXPECT_EQ(receiver.got()[1].message, kFaceCaptured);
  EXPECT_NE(receiver.got()[1].text, got.text);
  EXPECT_EQ(FaceFiles().size(), 2u);
  ASSERT_EQ(stop_(0), 1);
}

TEST_F(FaceTrackingExports, StopWhileTheThreadWaitsInItsSend) {
  MVCAM_FILM_FACE(320, 240);
  // The preview on a thread of its own: the only send to this thread is the
  // tracking thread's notification.
  ASSERT_EQ(start_(0, nullptr), 1) << LastCode();
  ReceiverWindow receiver;
  ASSERT_EQ(setReceiver_(receiver.hwnd()), 1);
  ASSERT_EQ(setCutPage_(0, 4), 1);
  // Not dispatching: the notification waits for this thread.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool waiting = false;
  while (!(waiting = HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(waiting);
  EXPECT_TRUE(receiver.got().empty());
  // The stop handles the send while it waits for the thread.
  EXPECT_EQ(stop_(0), 1);
  ASSERT_EQ(receiver.got().size(), 1u);
  EXPECT_EQ(receiver.got()[0].message, kFaceCaptured);
  EXPECT_EQ(release_(), 1);
}

}  // namespace
