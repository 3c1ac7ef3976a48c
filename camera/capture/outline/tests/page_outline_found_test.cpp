// The outline found on a page: built when the page geometry is part of
// the tree.
#include "capture/outline/live_outlines.h"
#include "capture/outline/page_outline.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

TEST(PageOutline, APageOnADeskIsOutlined) {
  cv::Mat desk(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
  cv::rectangle(desk, cv::Rect(150, 100, 300, 260), cv::Scalar(240, 240, 240), cv::FILLED);
  mvcam::CBGR24Data frame;
  ASSERT_TRUE(frame.SetData(640, 480, desk.data));
  cv::RotatedRect outline;
  mvcam::DrawPageOutline(frame, &outline, 0.1f, cv::Scalar(0, 255, 0));
  EXPECT_NEAR(outline.center.x, 300, 10);
  EXPECT_NEAR(outline.center.y, 230, 10);
  EXPECT_LT(outline.size.area(), 640 * 480 * 0.5);
  // Green lines near the page's edge, not along the frame's border.
  EXPECT_EQ(frame.ToImage().at<cv::Vec3b>(0, 320), cv::Vec3b(40, 40, 40));
}

}  // namespace

namespace {

cv::Mat DeskWithPage(cv::Size frame, cv::Rect page) {
  cv::Mat desk(frame, CV_8UC3, cv::Scalar(40, 40, 40));
  cv::rectangle(desk, page, cv::Scalar(240, 240, 240), cv::FILLED);
  return desk;
}

// The reduced search reports the page in the pixels of the frame it was
// given, both for a small frame and for one above 5 MP.
TEST(LiveOutline, ReducedSearchFindsThePageInFramePixels) {
  struct Case {
    cv::Size frame;
    cv::Rect page;
  };
  const Case cases[] = {{{640, 480}, {150, 100, 300, 260}}, {{2600, 1950}, {600, 400, 1200, 1040}}};
  for (const Case& c : cases) {
    const cv::Mat desk = DeskWithPage(c.frame, c.page);
    for (bool several : {false, true}) {
      const std::vector<cv::RotatedRect> found = mvcam::SearchReducedFrame(desk, several, 0.1f);
      ASSERT_EQ(found.size(), 1u) << c.frame;
      const cv::Rect box = found[0].boundingRect();
      const int tolerance = c.frame.width / 40;
      EXPECT_NEAR(box.x, c.page.x, tolerance) << c.frame;
      EXPECT_NEAR(box.y, c.page.y, tolerance) << c.frame;
      EXPECT_NEAR(box.br().x, c.page.br().x, tolerance) << c.frame;
      EXPECT_NEAR(box.br().y, c.page.br().y, tolerance) << c.frame;
    }
  }
}

// Frames between two searches reuse the last one's outlines; the interval
// passing, another frame size or another setting search again.
TEST(LiveOutline, SearchesAFewTimesASecondAndWhenTheSettingsChange) {
  const cv::Mat page = DeskWithPage({640, 480}, {150, 100, 300, 260});
  const cv::Mat empty(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
  const cv::Mat emptyLarger(600, 800, CV_8UC3, cv::Scalar(40, 40, 40));
  mvcam::LiveOutlines live;
  auto centreX = [](const std::vector<cv::RotatedRect>& list) { return list.at(0).center.x; };
  EXPECT_NEAR(centreX(live.Update(page, false, 0.1f, 1000)), 300, 10);
  // The page left the view, but the last search is recent.
  EXPECT_NEAR(centreX(live.Update(empty, false, 0.1f, 1100)), 300, 10);
  // Interval over: the whole frame.
  const int64_t later = 1000 + mvcam::LiveOutlines::kSearchIntervalMs;
  EXPECT_EQ(live.Update(empty, false, 0.1f, later).at(0).size, cv::Size2f(640, 480));
  EXPECT_NEAR(centreX(live.Update(page, true, 0.1f, later + 1)), 300, 10);   // several
  EXPECT_EQ(live.Update(emptyLarger, true, 0.1f, later + 2).at(0).size, cv::Size2f(800, 600));
  EXPECT_NEAR(centreX(live.Update(page, true, 0.05f, later + 3)), 300, 10);  // fraction
  live.Reset();
  EXPECT_EQ(live.Update(empty, true, 0.05f, later + 4).at(0).size, cv::Size2f(640, 480));
}

}  // namespace

namespace {

// The preview's search runs on a thread of its own: a frame is answered at
// once with the newest outlines a finished search found for frames of its
// size and settings (the whole frame before there is one), and a due search
// is handed to the thread only when it is free.
TEST(LiveOutline, InTheBackgroundAFrameGetsTheNewestFinishedSearch) {
  const cv::Mat page = DeskWithPage({640, 480}, {150, 100, 300, 260});
  const cv::Mat empty(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
  const cv::Mat larger(600, 800, CV_8UC3, cv::Scalar(40, 40, 40));
  mvcam::LiveOutlines live(mvcam::LiveOutlines::Mode::kBackground);
  // Nothing found yet: the whole frame.
  EXPECT_EQ(live.Update(page, false, 0.1f, 1000).at(0).size, cv::Size2f(640, 480));
  live.WaitForSearch();
  EXPECT_NEAR(live.Update(page, false, 0.1f, 1010).at(0).center.x, 300, 10);
  // The page left the view: what the last search found until the next one
  // (due after the interval) has finished.
  const int64_t later = 1000 + mvcam::LiveOutlines::kSearchIntervalMs;
  EXPECT_NEAR(live.Update(empty, false, 0.1f, 1100).at(0).center.x, 300, 10);
  EXPECT_NEAR(live.Update(empty, false, 0.1f, later).at(0).center.x, 300, 10);
  live.WaitForSearch();
  EXPECT_EQ(live.Update(empty, false, 0.1f, later + 1).at(0).size, cv::Size2f(640, 480));
  // Another size or setting: nothing found for it yet, so the whole frame.
  EXPECT_EQ(live.Update(larger, false, 0.1f, later + 2).at(0).size, cv::Size2f(800, 600));
  live.WaitForSearch();
  EXPECT_EQ(live.Update(page, true, 0.1f, later + 3).at(0).size, cv::Size2f(640, 480));
  live.WaitForSearch();
  EXPECT_NEAR(live.Update(page, true, 0.1f, later + 4).at(0).center.x, 300, 10);
}

}  // namespace
