// The page search kept on a confined caller's thread gives what it gives on
// the image library's pool: the same thresholded pixels, the same outlines.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <tbb/task_arena.h>

#include <thread>
#include <vector>

#include "desk_scene.h"
#include "imaging/geometry/calling_thread.h"
#include "imaging/geometry/document_outline.h"

namespace {

// An arena of concurrency 1 has a single slot, which the calling thread takes, so no worker can
// join in. execute returns only after the work is done, which lets the lambdas below write to
// locals by reference.
template <typename Work>
void OnOneThread(const Work& work) {
  tbb::task_arena alone(1);
  alone.execute(work);
}

TEST(CallingThread, ConfinedOnlyInAOneThreadArena) {
  // Outside an arena of its own the answer depends on the machine, so it is compared with the
  // current concurrency instead of a fixed value.
  EXPECT_EQ(mvcam::ConfinedToOneThread(), tbb::this_task_arena::max_concurrency() == 1);
  bool confined = false;
  OnOneThread([&] { confined = mvcam::ConfinedToOneThread(); });
  EXPECT_TRUE(confined);
}

TEST(CallingThread, ConfinedLoopRunsEveryIndexOnceOnTheCaller) {
  std::vector<int> runs(7, 0);
  bool elsewhere = false;
  OnOneThread([&] {
    const std::thread::id caller = std::this_thread::get_id();
    mvcam::ForEachIndex(int(runs.size()), [&](int k) {
      ++runs[size_t(k)];
      if (std::this_thread::get_id() != caller) elsewhere = true;
    });
  });
  EXPECT_EQ(runs, std::vector<int>(7, 1));
  EXPECT_FALSE(elsewhere);
  // Here the indices may be spread over several threads. Each one increments only its own element,
  // so the counts need no lock, and the thread is not checked.
  std::vector<int> pooled(5, 0);
  mvcam::ForEachIndex(int(pooled.size()), [&](int k) { ++pooled[size_t(k)]; });
  EXPECT_EQ(pooled, std::vector<int>(5, 1));
}

TEST(CallingThread, BandedThresholdGivesTheWholeCallsPixels) {
  // The sizes run from a single pixel to rows of 70000. In the Otsu case the given 100.5 is
  // ignored and the level comes from the histogram of the whole picture, so a level worked out
  // band by band could differ. That is why the returned levels are compared as well as the pixels.
  const struct {
    cv::Size size;
    int type;
    int kind;
  } cases[] = {
      {{518, 389}, CV_32F, cv::THRESH_BINARY},   {{2592, 97}, CV_32F, cv::THRESH_BINARY_INV},
      {{70000, 3}, CV_32F, cv::THRESH_TRUNC},    {{517, 389}, CV_8UC3, cv::THRESH_TOZERO},
      {{1, 1}, CV_8U, cv::THRESH_BINARY},        {{640, 480}, CV_8U, cv::THRESH_BINARY | cv::THRESH_OTSU},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    cv::Mat src(c.size, c.type);
    cv::randu(src, 0, 255);
    cv::Mat whole, banded;
    const double wholeLevel = cv::threshold(src, whole, 100.5, 255, c.kind);
    double bandedLevel = 0;
    OnOneThread([&] { bandedLevel = mvcam::ThresholdOnCaller(src, banded, 100.5, 255, c.kind); });
    EXPECT_EQ(bandedLevel, wholeLevel);
    ASSERT_EQ(banded.size(), whole.size());
    ASSERT_EQ(banded.type(), whole.type());
    EXPECT_EQ(cv::norm(banded, whole, cv::NORM_INF), 0);
  }
}

// Compares exactly, without tolerance, and in order: the same rectangles listed in another
// sequence count as different.
bool SameRects(const std::vector<cv::RotatedRect>& a, const std::vector<cv::RotatedRect>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].center != b[i].center || a[i].size != b[i].size || a[i].angle != b[i].angle) return false;
  return true;
}

// The live preview searches a grey frame reduced to a quarter at 0.8.
TEST(CallingThread, ConfinedSearchFindsTheSameOutlines) {
  for (const mvcam_test::DeskScene& scene : mvcam_test::PageCutScenes(cv::Size(648, 486))) {
    SCOPED_TRACE(scene.name);
    const mvcam_test::DeskPhoto photo = mvcam_test::RenderDeskScene(scene);
    // Each scene is searched twice, once in colour as rendered and once as the grey picture the
    // lambda makes from it.
    for (const cv::Mat& frame : {photo.frame, [&] {
           cv::Mat grey;
           cv::cvtColor(photo.frame, grey, cv::COLOR_BGR2GRAY);
           return grey;
         }()}) {
      std::vector<cv::RotatedRect> pooled, confined;
      const bool pooledFound = mvcam::FindDocumentRegions(pooled, 9, 3, 0.8f, 0.01f, frame, 8.0);
      bool confinedFound = false;
      OnOneThread([&] {
        confinedFound = mvcam::FindDocumentRegions(confined, 9, 3, 0.8f, 0.01f, frame, 8.0);
      });
      // Neither search is required to find a page. They only have to agree, so a scene where both
      // fail passes with equal lists.
      EXPECT_EQ(confinedFound, pooledFound);
      EXPECT_TRUE(SameRects(confined, pooled));
    }
  }
}

}  // namespace

namespace {

TEST(CallingThread, BandedLinearResizeGivesTheWholeCallsPixels) {
  // 0.8f widened to double is slightly more than 0.8, which shifts the sampling positions, so both
  // are listed. At that scale 648 by 486 gives 518.4 by 388.8, rounded to 518 by 389.
  const struct {
    cv::Size size;
    int type;
    double scale;
  } cases[] = {
      {{648, 486}, CV_8U, 0.8f},   {{648, 486}, CV_8U, 0.8},     {{1296, 972}, CV_8U, 0.8f},
      {{324, 243}, CV_8U, 0.8f},   {{2592, 1944}, CV_8U, 0.5},   {{640, 481}, CV_8UC3, 0.8f},
      {{1001, 777}, CV_8U, 0.25},  {{700, 500}, CV_8U, 0.7},     {{10, 7}, CV_8U, 0.8f},
      {{700, 500}, CV_32F, 0.8f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " scale " << c.scale);
    cv::Mat src(c.size, c.type);
    cv::randu(src, 0, 255);
    cv::GaussianBlur(src, src, cv::Size(0, 0), 1.5);  // ramps as well as noise
    cv::Mat whole, banded;
    cv::resize(src, whole, cv::Size(), c.scale, c.scale, cv::INTER_LINEAR);
    OnOneThread([&] { mvcam::ResizeLinearOnCaller(src, banded, c.scale); });
    // Size and type must match before the pixels are compared, since cv::norm throws on pictures
    // that differ in either; hence the ASSERTs.
    ASSERT_EQ(banded.size(), whole.size());
    ASSERT_EQ(banded.type(), whole.type());
    EXPECT_EQ(cv::norm(banded, whole, cv::NORM_INF), 0);
  }
}

}  // namespace
