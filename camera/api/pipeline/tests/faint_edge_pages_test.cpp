// Black-and-white pages of desk scenes with one faint page side (the desk
// beside it pale, or in shadow), cut and saved as a capture does it: no
// sliver of desk or shadow along the cut turns into ink along the page's
// edges.
#include "api/pipeline/run_capture_pipeline.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <ck_test/test_env.h>

#include <string>

#include "desk_scene.h"
#include "page_files.h"
#include "scripted_capture_holder.h"

namespace {

TEST(FaintEdgePages, BlackAndWhitePagesHaveCleanEdges) {
  const std::string dir = ck_test::MakeTempDir("faint");
  const std::string path = dir + "/faint_bw.png";
  for (const mvcam_test::DeskScene& scene : mvcam_test::FaintEdgeScenes()) {
    SCOPED_TRACE(scene.name);
    mvcam_test::ScriptedCaptureHolder holder;
    mvcam::DeviceSettings settings;
    mvcam::ResetDeviceSettings(settings);
    holder.displayFrame = mvcam_test::RenderDeskScene(scene).frame;
    holder.sourceWidth = settings.width = holder.displayFrame.cols;
    holder.sourceHeight = settings.height = holder.displayFrame.rows;
    settings.cutPageType = 1;
    settings.colorMode = 2;
    ASSERT_EQ(mvcam::RunCapturePipeline(&holder, mvcam_test::Wide(path).c_str(), settings), 0);
    const cv::Mat page = cv::imread(path, cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(page.empty());
    // Where the cut runs tight past the print, print comes close to the
    // edge; nothing dark touches it (the outermost three rows and columns).
    const int bandX = 3, bandY = 3;
    const cv::Mat ink = page < 125;
    EXPECT_EQ(cv::countNonZero(ink(cv::Rect(0, 0, bandX, page.rows))), 0) << "left";
    EXPECT_EQ(cv::countNonZero(ink(cv::Rect(page.cols - bandX, 0, bandX, page.rows))), 0) << "right";
    EXPECT_EQ(cv::countNonZero(ink(cv::Rect(0, 0, page.cols, bandY))), 0) << "top";
    EXPECT_EQ(cv::countNonZero(ink(cv::Rect(0, page.rows - bandY, page.cols, bandY))), 0) << "bottom";
  }
}

}  // namespace
