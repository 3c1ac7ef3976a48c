// M_DetectDocPage through the built library: the checks, and a virtual
// camera filming a scripted desk (empty, a page laid down, the page moved,
// the page taken away).
#include "../../preview/tests/camera_library.h"

#include <w32/sync.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/stat.h>

#include <vector>

namespace {

using mvcam_test::CameraLibraryTest;

class PageChangeExports : public CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    detect_ = Fn<int (*)(int, int, int)>("M_DetectDocPage");
  }
  int (*detect_)(int, int, int) = nullptr;
};

cv::Mat Desk(bool page, cv::Point2f centre = {320, 240}, float angle = 6) {
  cv::Mat desk(480, 640, CV_8UC3, cv::Scalar(45, 50, 55));
  if (page) {
    cv::RotatedRect sheet(centre, cv::Size2f(260, 360), angle);
    cv::Point2f corners[4];
    sheet.points(corners);
    std::vector<cv::Point> polygon(corners, corners + 4);
    cv::fillConvexPoly(desk, polygon, cv::Scalar(235, 238, 240));
  }
  return desk;
}

TEST_F(PageChangeExports, ChecksComeBackAsResults) {
  EXPECT_EQ(detect_(0, 2, 0), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  ASSERT_TRUE(InitWithDocumentCamera());
  EXPECT_EQ(detect_(1, 2, 0), -1);
  EXPECT_EQ(detect_(2, 1, 5), -1);
  EXPECT_EQ(detect_(0, 2, 0), -2);
  EXPECT_EQ(detect_(3, 1, 5), -2);
  EXPECT_EQ(LastCode(), -3);  // none of these is kept as the last error
}

TEST_F(PageChangeExports, ReportsThePagesOfAScriptedDesk) {
  std::string scene = tmp_ + "/scene";
  ASSERT_EQ(mkdir(scene.c_str(), 0755), 0);
  cv::imwrite(scene + "/1.png", Desk(false));
  cv::imwrite(scene + "/2.png", Desk(true));
  cv::imwrite(scene + "/3.png", Desk(true, {350, 250}, -4));
  cv::imwrite(scene + "/4.png", Desk(false));
  VirtualCameras("[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 640x480\nfps = 20\n"
                 "frames_per_picture = 24\npictures = scene/\nprocamp.sharpness = 0 6 1 4\n");
  ASSERT_EQ(init_(), 1);
  if (!StartedDocumentCamera()) GTEST_SKIP() << "this build starts no camera";
  EXPECT_EQ(detect_(0, 2, 0), -1);
  ASSERT_EQ(detect_(0, 1, 5), 0);
  EXPECT_EQ(detect_(0, 1, 50), 0);  // runs already: the first rate stays
  // The desk goes round once in 4.8 s; every status is seen for at least a
  // 200 ms cycle.
  std::vector<int> seen;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 4600) {
    int status = detect_(0, 2, 0);
    if (seen.empty() || seen.back() != status) seen.push_back(status);
    Sleep(10);
  }
  ASSERT_EQ(detect_(0, 0, 0), 0);
  EXPECT_EQ(detect_(0, 2, 0), -1);
  if (!seen.empty() && seen.front() == -1) seen.erase(seen.begin());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 1, 2, 0})) << ::testing::PrintToString(seen);
}

TEST_F(PageChangeExports, StoppingTheDeviceStopsTheDetection) {
  // An empty desk: a bright bar of a test pattern can pass for a page.
  ASSERT_TRUE(cv::imwrite(tmp_ + "/desk.png", Desk(false)));
  VirtualCameras("[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 640x480\nfps = 20\n"
                 "pictures = desk.png\nprocamp.sharpness = 0 6 1 4\n");
  ASSERT_EQ(init_(), 1);
  if (!StartedDocumentCamera()) GTEST_SKIP() << "this build starts no camera";
  ASSERT_EQ(detect_(3, 1, 20), 0);
  Sleep(100);
  EXPECT_EQ(detect_(0, 2, 0), 0);
  ASSERT_EQ(stop_(0), 1);
  EXPECT_EQ(detect_(0, 2, 0), -2);
  ASSERT_EQ(start_(0, nullptr), 1);
  EXPECT_EQ(detect_(0, 2, 0), -1);
}

}  // namespace
