#include "imaging/geometry/edge_fit.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "synthetic_page.h"

namespace {

using mvcam_test::Quad;
using mvcam_test::Scene;

// A large sheet turned by `angle` whose top edge runs through (800, 300).
struct Sheet {
  cv::Mat frame;
  Quad page;
};

Sheet TopEdgeAt(float angle, const Scene& scene) {
  const double a = angle * CV_PI / 180;
  // Centre 400 below the top edge's middle, along the sheet's own down.
  const cv::Point2f centre(800 - 400 * float(std::sin(a)), 300 + 400 * float(std::cos(a)));
  Sheet s;
  s.page = mvcam_test::TurnedPage(centre, {1300, 800}, angle);
  s.frame = mvcam_test::RenderScene(scene, {s.page});
  return s;
}

// Signed distance of p beyond the line through a and b, along `outward`.
double Beyond(cv::Point2f p, cv::Point2f a, cv::Point2f outward) {
  return (p - a).dot(outward);
}

TEST(FitEdgeNear, PlacesAStraightEdgeToAFractionOfAPixel) {
  Scene scene;
  scene.noise = 2;
  scene.blur = 0.8;
  for (float angle : {0.0f, 2.5f, -4.0f}) {
    SCOPED_TRACE(angle);
    const Sheet s = TopEdgeAt(angle, scene);
    // Search along a horizontal segment 6 pixels above the edge's middle.
    mvcam::EdgeSearch search;
    search.from = {450, 294};
    search.to = {1150, 294};
    search.outward = {0, -1};
    search.inward = 20;
    search.outside = 10;
    const mvcam::EdgeFit fit = mvcam::FitEdgeNear(s.frame, search);
    ASSERT_TRUE(fit.found);
    // The edge at both ends of the segment, from the page's true corners.
    const cv::Point2f tl = s.page[0], tr = s.page[1];
    for (float x : {450.0f, 1150.0f}) {
      const float y = tl.y + (tr.y - tl.y) * (x - tl.x) / (tr.x - tl.x);
      const double expected = Beyond({x, y}, search.from, search.outward);
      const double got = fit.offset + fit.slope * (x - search.from.x);
      EXPECT_NEAR(got, expected, 0.6) << x;
    }
    EXPECT_GT(fit.support, fit.stations / 2);
  }
}

TEST(FitEdgeNear, EveryChannelCountFindsTheSameEdge) {
  Scene scene;
  scene.noise = 2;
  const Sheet s = TopEdgeAt(1.5f, scene);
  mvcam::EdgeSearch search;
  search.from = {450, 294};
  search.to = {1150, 294};
  search.outward = {0, -1};
  search.inward = 20;
  search.outside = 10;
  cv::Mat grey;
  cv::cvtColor(s.frame, grey, cv::COLOR_BGR2GRAY);
  const mvcam::EdgeFit expected = mvcam::FitEdgeNear(grey, search);
  ASSERT_TRUE(expected.found);
  // The grey picture repeated in 1 to 6 channels: the first four are looked
  // at, the rest are left alone, and the edge is where the grey one has it.
  for (int channels = 1; channels <= 6; ++channels) {
    SCOPED_TRACE(channels);
    cv::Mat frame;
    cv::merge(std::vector<cv::Mat>(size_t(channels), grey), frame);
    const mvcam::EdgeFit fit = mvcam::FitEdgeNear(frame, search);
    ASSERT_TRUE(fit.found);
    EXPECT_NEAR(fit.offset, expected.offset, 1e-3);
    EXPECT_NEAR(fit.slope, expected.slope, 1e-6);
  }
}

TEST(FitEdgeNear, TakesTheOutermostEdgeOverStrongerPrintInside) {
  Scene scene;
  scene.desk = {180, 182, 185};  // light desk: the sheet's edge is faint
  Sheet s = TopEdgeAt(0, scene);
  cv::line(s.frame, {300, 312}, {1300, 312}, cv::Scalar(0, 0, 0), 3);  // a black rule
  mvcam::EdgeSearch search{{450, 300}, {1150, 300}, {0, -1}, 20, 10};
  const mvcam::EdgeFit fit = mvcam::FitEdgeNear(s.frame, search);
  ASSERT_TRUE(fit.found);
  EXPECT_NEAR(fit.offset, 0, 0.6);
}

TEST(FitEdgeNear, FindsNothingWithoutAnEdge) {
  const cv::Mat blank(600, 800, CV_8UC3, cv::Scalar(120, 120, 120));
  mvcam::EdgeSearch search{{100, 300}, {700, 300}, {0, -1}, 20, 10};
  EXPECT_FALSE(mvcam::FitEdgeNear(blank, search).found);
  EXPECT_FALSE(mvcam::FitEdgeNear(cv::Mat(), search).found);
  mvcam::EdgeSearch tiny{{100, 300}, {104, 300}, {0, -1}, 20, 10};
  EXPECT_FALSE(mvcam::FitEdgeNear(blank, tiny).found);
}

TEST(FitEdgeNear, RefusesEdgesSteeperThanAllowed) {
  Scene scene;
  const Sheet s = TopEdgeAt(1.5f, scene);
  mvcam::EdgeSearch search{{450, 300}, {1150, 300}, {0, -1}, 20, 20};
  search.maxSlope = 0.01f;  // tan(1.5 degrees) is 0.026
  EXPECT_FALSE(mvcam::FitEdgeNear(s.frame, search).found);
  search.maxSlope = 0.05f;
  EXPECT_TRUE(mvcam::FitEdgeNear(s.frame, search).found);
}

}  // namespace
