// Frames of a few pixels, lines and empty pictures: every page-geometry
// step answers failure (or a plain result) and never throws.
#include "imaging/geometry/cut_page.h"
#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <vector>

namespace {

struct Shape {
  int width, height, type;
};

// Two types, four widths and four heights pair up to 32 shapes; the three added by hand make 35.
// Height 600 with a width of 1 to 7 is a standing line, 600 x 1 and 600 x 2 are lying ones.
std::vector<Shape> DegenerateShapes() {
  std::vector<Shape> shapes;
  for (int type : {CV_8UC3, CV_8UC1})
    for (int w : {1, 2, 3, 7})
      for (int h : {1, 2, 3, 600}) shapes.push_back({w, h, type});
  shapes.push_back({600, 1, CV_8UC3});
  shapes.push_back({600, 2, CV_8UC3});
  shapes.push_back({9, 9, CV_8UC3});
  return shapes;
}

// Noise rather than a flat colour gives the steps brightness changes to work on. The upper bound
// of randu is exclusive, so values run from 0 to 254.
cv::Mat Frame(const Shape& s) {
  cv::Mat frame(s.height, s.width, s.type);
  cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(255));
  return frame;
}

TEST(DegenerateFrames, OutlineSearchAnswersWithoutThrowing) {
  for (const Shape& s : DegenerateShapes()) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " type " << s.type);
    const cv::Mat frame = Frame(s);
    std::vector<cv::RotatedRect> regions;
    cv::RotatedRect outline;
    // At scale 0.1 a side of 1 to 7 pixels shrinks below one pixel. The answers are ignored: only
    // an exception fails here.
    for (float scale : {0.1f, 0.2f, 1.0f}) {
      EXPECT_NO_THROW(mvcam::FindDocumentRegions(regions, 9, 3, scale, 0.03f, frame, 8.0));
      EXPECT_NO_THROW(mvcam::FindDocumentOutline(outline, 9, 3, scale, 0.01f, frame, 8.0));
    }
  }
}

TEST(DegenerateFrames, CutPageAutoAnswersWithoutThrowing) {
  for (const Shape& s : DegenerateShapes()) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " type " << s.type);
    const cv::Mat frame = Frame(s);
    for (int margin : {-10, 0, 10}) {
      cv::Mat cut;
      EXPECT_NO_THROW(mvcam::CutPageAuto(cut, margin, 9, 3, 0.2f, 0.03f, frame, 8.0));
    }
  }
}

TEST(DegenerateFrames, PageWarpAnswersWithoutThrowing) {
  for (const Shape& s : DegenerateShapes()) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " type " << s.type);
    const cv::Mat frame = Frame(s);
    // One outline fits the frame, one has no area, and one is turned and far larger than the
    // frames, whose longest side is 600.
    const cv::RotatedRect outlines[] = {
        {cv::Point2f(s.width / 2.0f, s.height / 2.0f), cv::Size2f(float(s.width), float(s.height)), 0},
        {cv::Point2f(0, 0), cv::Size2f(0, 0), 0},
        {cv::Point2f(1, 1), cv::Size2f(2000, 1500), 30},
    };
    for (const cv::RotatedRect& outline : outlines) {
      cv::Size page;
      cv::Mat transform;
      // The assignment sits inside the macro to keep the result. An empty transform is an accepted
      // answer; the page size is checked only when a transform comes back.
      EXPECT_NO_THROW(transform = mvcam::ComputePageWarp(outline, page, 9, 0, 0.2f, frame, 8.0, 3));
      if (!transform.empty()) {
        EXPECT_EQ(transform.size(), cv::Size(3, 3));
        EXPECT_GT(page.width, 0);
        EXPECT_GT(page.height, 0);
      }
    }
  }
}

}  // namespace
