// The live outline searched on a JPEG frame decoded at a half or a quarter
// of its size (as the preview decodes it for a small view) agrees with the
// search on the frame decoded whole, in the whole frame's pixels.
#include "capture/outline/live_outlines.h"
#include "capture/outline/page_outline.h"

#include "desk_scene.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// `jpeg` decoded by libjpeg-turbo scaled by 1 / reduction.
cv::Mat DecodeScaled(const std::vector<uchar>& jpeg, int reduction) {
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  int width = 0, height = 0, subsampling = 0, colours = 0;
  if (tjDecompressHeader3(tj.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colours) != 0)
    return cv::Mat();
  const tjscalingfactor factor{1, reduction};
  cv::Mat picture(TJSCALED(height, factor), TJSCALED(width, factor), CV_8UC3);
  if (tjDecompress2(tj.get(), jpeg.data(), jpeg.size(), picture.data, picture.cols, 0, picture.rows,
                    TJPF_BGR, 0) != 0)
    return cv::Mat();
  return picture;
}

// The worst distance from a corner of `a` to the nearest corner of `b`.
double CornerDistance(const cv::RotatedRect& a, const cv::RotatedRect& b) {
  cv::Point2f pa[4], pb[4];
  a.points(pa);
  b.points(pb);
  double worst = 0;
  for (const cv::Point2f& p : pa) {
    double nearest = 1e9;
    for (const cv::Point2f& q : pb) nearest = std::min(nearest, std::hypot(double(p.x - q.x), double(p.y - q.y)));
    worst = std::max(worst, nearest);
  }
  return worst;
}

TEST(ReducedLiveOutline, ADecodedReducedFrameFindsTheWholeFramesOutline) {
  for (const mvcam_test::DeskScene& scene : mvcam_test::PageCutScenes()) {
    SCOPED_TRACE(scene.name);
    const mvcam_test::DeskPhoto photo = mvcam_test::RenderDeskScene(scene);
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", photo.frame, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90}));
    const cv::Mat whole = DecodeScaled(jpeg, 1);
    ASSERT_EQ(mvcam::SearchReductionOf(whole.cols, whole.rows), 4);
    for (bool several : {false, true}) {
      const std::vector<cv::RotatedRect> expected = mvcam::SearchReducedFrame(whole, several, 0.03f);
      for (int reduction : {2, 4}) {
        SCOPED_TRACE(reduction);
        const cv::Mat reduced = DecodeScaled(jpeg, reduction);
        ASSERT_EQ(reduced.cols * reduction, whole.cols);
        const std::vector<cv::RotatedRect> found =
            mvcam::SearchReducedFrame(reduced, several, 0.03f, reduction);
        ASSERT_EQ(found.size(), expected.size());
        // The search works at a fifth of the frame: two of its pixels
        // on every scene; within two frame pixels at half size where every
        // edge of the sheet stands out.
        const bool faint = scene.name.find("faint") != std::string::npos;
        const double tolerance = reduction == 2 && !faint ? 2.0 : 10.0;
        for (size_t i = 0; i < found.size(); ++i) {
          EXPECT_LE(CornerDistance(found[i], expected[i]), tolerance);
          EXPECT_LE(CornerDistance(expected[i], found[i]), tolerance);
        }
      }
    }
  }
}

TEST(ReducedLiveOutline, NothingFoundOnAReducedFrameIsTheWholeFrame) {
  const cv::Mat desk(486, 648, CV_8UC3, cv::Scalar(40, 40, 40));
  mvcam::LiveOutlines live;
  const std::vector<cv::RotatedRect>& found = live.Update(desk, false, 0.03f, 0, 4);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, cv::Size2f(2592, 1944));
  EXPECT_EQ(found[0].center, cv::Point2f(1296, 972));
  // The same frame at full size, soon after: the search is not repeated.
  const cv::Mat whole(1944, 2592, CV_8UC3, cv::Scalar(40, 40, 40));
  EXPECT_EQ(&live.Update(whole, false, 0.03f, 10), &found);
}

TEST(ReducedLiveOutline, OutlinesAreDrawnWhereTheyLieInTheReducedCopy) {
  const cv::RotatedRect outline(cv::Point2f(1295.5f, 971.5f), cv::Size2f(1200, 800), 0);
  const cv::RotatedRect half = mvcam::ReducedOutline(outline, 2);
  EXPECT_EQ(half.center, cv::Point2f(647.5f, 485.5f));
  EXPECT_EQ(half.size, cv::Size2f(600, 400));
  EXPECT_EQ(mvcam::ReducedOutline(outline, 1).center, outline.center);

  for (int reduction : {1, 2, 4, 8}) {
    SCOPED_TRACE(reduction);
    cv::Mat copy(1944 / reduction, 2592 / reduction, CV_8UC3, cv::Scalar::all(0));
    mvcam::DrawReducedOutlines(copy, {outline}, reduction, cv::Scalar(0, 255, 0));
    // The left side crosses the middle row where the reduced outline's
    // corners lie, rounded as the corners are.
    const int y = copy.rows / 2, x = static_cast<int>(1296.0 / reduction - 0.5 - 600.0 / reduction + 0.5);
    EXPECT_EQ(copy.at<cv::Vec3b>(y, x), cv::Vec3b(0, 255, 0));
    EXPECT_EQ(copy.at<cv::Vec3b>(y, x + 12 / reduction + 2), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(copy.at<cv::Vec3b>(y, copy.cols / 2), cv::Vec3b(0, 0, 0));
  }
}

TEST(ReducedLiveOutline, SearchReductionFollowsTheFrameSize) {
  EXPECT_EQ(mvcam::SearchReductionOf(2592, 1944), 4);
  EXPECT_EQ(mvcam::SearchReductionOf(640, 480), 4);
  EXPECT_EQ(mvcam::SearchReductionOf(3264, 2448), 8);
}

}  // namespace
