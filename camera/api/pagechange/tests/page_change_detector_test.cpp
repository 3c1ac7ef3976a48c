// The detection thread over a scripted scene: statuses in order, start and
// stop, and frames held back while the display is replaced.
#include "api/pagechange/page_change_detector.h"
#include "api/pagechange/page_frames.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using mvcam::PageChangeDetector;

// A page is wherever the frame is bright.
mvcam::OutlineFinder BrightIsPage() {
  return [](cv::RotatedRect& outline, const cv::Mat& frame) {
    if (cv::mean(frame)[0] < 128) return false;
    outline = cv::RotatedRect(cv::Point2f(frame.cols / 2.f, frame.rows / 2.f),
                              cv::Size2f(frame.cols * 0.8f, frame.rows * 0.8f), 0);
    return true;
  };
}

// Hands out one scripted frame per cycle, the last one for ever.
class Scene {
 public:
  explicit Scene(std::vector<cv::Mat> frames) : frames_(std::move(frames)) {}
  cv::Mat Next() {
    std::lock_guard<std::mutex> lock(lock_);
    size_t i = next_ < frames_.size() ? next_ : frames_.size() - 1;
    ++next_;
    return frames_[i].clone();
  }
  size_t taken() {
    std::lock_guard<std::mutex> lock(lock_);
    return next_;
  }

 private:
  std::mutex lock_;
  std::vector<cv::Mat> frames_;
  size_t next_ = 0;
};

cv::Mat Frame(int level) { return cv::Mat(100, 100, CV_8UC3, cv::Scalar::all(level)); }

void WaitForCycles(Scene& scene, size_t n) {
  for (int i = 0; i < 400 && scene.taken() < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(PageChangeDetector, ReportsRestStayAndRemoval) {
  // empty desk x2, page laid down (moving), at rest x2, moved, at rest x2, removed
  Scene scene({Frame(20), Frame(20), Frame(200), Frame(200), Frame(200), Frame(140),
               Frame(140), Frame(140), Frame(20)});
  PageChangeDetector detector(BrightIsPage());
  EXPECT_EQ(detector.Status(), -1);
  // Each fetch sees the status the cycle before it left.
  std::vector<int> seen;
  ASSERT_EQ(detector.Start(
                [&] {
                  seen.push_back(detector.Status());
                  return scene.Next();
                },
                1000),
            0);
  WaitForCycles(scene, 11);
  detector.Stop();
  EXPECT_EQ(detector.Status(), -1);
  EXPECT_FALSE(detector.Running());
  ASSERT_GE(seen.size(), 11u);
  // 0 while the desk is empty and the page moves in, 1 then 2 at rest,
  // 2 kept while it moves, 1 and 2 at rest again, 0 when it is gone.
  std::vector<int> expected = {0, 0, 0, 0, 1, 2, 2, 1, 2, 0, 0};
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 11), expected);
}

// Frames of a few pixels, one a line, with the real outline search: the
// thread answers "no page" for each and keeps running.
TEST(PageChangeDetector, TinyFramesMeanNoPageAndTheThreadGoesOn) {
  Scene scene({cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(200)), cv::Mat(2, 2, CV_8UC3, cv::Scalar::all(200)),
               cv::Mat(2, 600, CV_8UC3, cv::Scalar::all(200)), cv::Mat(5, 5, CV_8UC3, cv::Scalar::all(200)),
               cv::Mat(3, 1, CV_8UC1, cv::Scalar::all(200))});
  PageChangeDetector detector(mvcam::DefaultOutlineFinder());
  detector.Start([&] { return scene.Next(); }, 100);
  WaitForCycles(scene, 7);
  EXPECT_GE(scene.taken(), 7u);
  EXPECT_EQ(detector.Status(), 0);
  detector.Stop();
}

TEST(PageChangeDetector, SecondStartKeepsTheFirstRate) {
  Scene scene(std::vector<cv::Mat>{Frame(20)});
  PageChangeDetector detector(BrightIsPage());
  ASSERT_EQ(detector.Start([&] { return scene.Next(); }, 5), 0);
  EXPECT_EQ(detector.Start([&] { return scene.Next(); }, 500), 0);
  EXPECT_EQ(detector.Rate(), 5);
  WaitForCycles(scene, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(detector.Status(), 0);
  // Stop does not wait out the 200 ms period.
  auto started = std::chrono::steady_clock::now();
  detector.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
  detector.Stop();  // nothing runs: nothing happens
  EXPECT_EQ(detector.Status(), -1);
}

TEST(PageChangeDetector, NoFrameMeansNoPage) {
  PageChangeDetector detector(BrightIsPage());
  std::atomic<int> asked{0};
  ASSERT_EQ(detector.Start([&] { ++asked; return cv::Mat(); }, 1000), 0);
  for (int i = 0; i < 200 && asked < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(detector.Status(), 0);
}

TEST(PageChangeDetector, TakesNoFrameWhileTheyAreHeld) {
  Scene scene(std::vector<cv::Mat>{Frame(20)});
  PageChangeDetector detector(BrightIsPage());
  ASSERT_EQ(detector.Start([&] { return scene.Next(); }, 1000), 0);
  WaitForCycles(scene, 2);
  {
    auto hold = detector.HoldFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    size_t before = scene.taken();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(scene.taken(), before);
  }
  size_t after = scene.taken();
  WaitForCycles(scene, after + 3);
  EXPECT_GE(scene.taken(), after + 3);
}

}  // namespace

// A frame comes from a window of the stopping thread: the stop keeps
// answering while it waits, so a frame being taken cannot block it.
TEST(PageChangeDetector, StopAndHoldKeepAnsweringTheFramesThread) {
  std::atomic<bool> asking{false};
  std::atomic<bool> answered{false};
  auto frameFromMyWindow = [&] {
    asking = true;
    while (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answered = false;
    asking = false;
    return Frame(20);
  };
  auto answer = [&] {
    if (asking) answered = true;
  };
  PageChangeDetector detector(BrightIsPage());
  ASSERT_EQ(detector.Start(frameFromMyWindow, 1000), 0);
  while (!asking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    auto hold = detector.HoldFrames(answer);
    EXPECT_TRUE(hold.owns_lock());
  }
  while (!asking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  detector.Stop(answer);
  EXPECT_EQ(detector.Status(), -1);
}
