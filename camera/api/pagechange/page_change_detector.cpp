/*
 * Runs a thread that takes a frame each cycle, passes it through the shrink, page and stillness
 * checks and publishes the result in an atomic status. One lock guards the running flag that ends
 * the loop; the other is held just while a frame is taken, so a caller can hold the frames back.
 * Stopping clears the flag, wakes the thread and polls until it reports itself finished.
 */
#include "api/pagechange/page_change_detector.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <system_error>

namespace mvcam {

PageChangeDetector::PageChangeDetector(OutlineFinder finder) : finder_(std::move(finder)) {}

PageChangeDetector::~PageChangeDetector() { Stop(); }

int PageChangeDetector::Start(FrameSource frames, int rate) {
  if (thread_.joinable()) return 0;
  frames_ = std::move(frames);
  rate_ = rate;
  {
    std::lock_guard<std::mutex> lock(runLock_);
    running_ = true;
  }
  // Must be false before the thread runs: a stale true would send Stop straight to the join,
  // without the wait step that a frame being taken may need.
  finished_.store(false);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(runLock_);
    running_ = false;
    finished_.store(true);
    return -9;
  }
  return 0;
}

void PageChangeDetector::Stop(const WaitStep& whileWaiting) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(runLock_);
    running_ = false;
  }
  runChanged_.notify_all();
  while (!finished_.load()) {
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread_.join();
  frames_ = nullptr;
  // Stored after the join, so a last cycle cannot overwrite the -1.
  status_.store(-1, std::memory_order_release);
}

std::unique_lock<std::mutex> PageChangeDetector::HoldFrames(const WaitStep& whileWaiting) {
  std::unique_lock<std::mutex> hold(frameLock_, std::defer_lock);
  while (!hold.try_lock()) {
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return hold;
}

void PageChangeDetector::Run() {
  using Clock = std::chrono::steady_clock;
  status_.store(0, std::memory_order_release);
  const auto period = std::chrono::milliseconds(DetectionPeriodMs(rate_));
  PageStatus status;
  cv::Mat previous;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(runLock_);
      if (!running_) break;
    }
    const auto began = Clock::now();
    cv::Mat frame;
    {
      std::lock_guard<std::mutex> lock(frameLock_);
      frame = frames_();
    }
    bool present = false, still = false;
    // Frames come from outside: one the image steps refuse counts as no
    // page, and the thread goes on.
    try {
      frame = ShrinkForDetection(frame);
      present = HasDocumentPage(frame, finder_);
      still = FramesMatch(previous, frame);
    } catch (const cv::Exception&) {
      // The empty frame also becomes the previous one, so the next cycle cannot count as still.
      frame.release();
    }
    status_.store(status.Update(present, still), std::memory_order_release);
    previous = frame;
    // Sleeps out the rest of the period; a stop ends the wait at once.
    std::unique_lock<std::mutex> lock(runLock_);
    // The period runs from the cycle's beginning: at 5 checks a second, 60 ms of work leaves 140
    // ms of waiting, and work past 200 ms leaves none.
    runChanged_.wait_until(lock, began + period, [this] { return !running_; });
  }
  finished_.store(true);
}

}  // namespace mvcam
