// The page-change detection thread of the document camera: each cycle it
// takes the frame the slot's display shows, shrinks it, asks whether a page
// lies there and whether the picture stood still since the last cycle, and
// keeps a status that the caller polls (-1 not running, 0 no page, 1 a page
// has just come to rest, 2 it stays at rest). It sends nothing.
#pragma once

#include "api/pagechange/page_frames.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace mvcam {

class PageChangeDetector {
 public:
  // The display's current frame (a copy); empty when there is none.
  using FrameSource = std::function<cv::Mat()>;

  explicit PageChangeDetector(OutlineFinder finder = DefaultOutlineFinder());
  // Stops the thread.
  ~PageChangeDetector();
  PageChangeDetector(const PageChangeDetector&) = delete;
  PageChangeDetector& operator=(const PageChangeDetector&) = delete;

  // Starts the thread with `rate` checks a second; a running thread is
  // kept as it is (the new source and rate are ignored). 0, or -9 when the
  // thread cannot be created.
  int Start(FrameSource frames, int rate);
  // What the caller's thread does while it waits for the detection thread:
  // the frames come from the display by messages sent to its window, which
  // may belong to the waiting thread, so it must keep answering them.
  using WaitStep = std::function<void()>;

  // Ends the thread and waits for it without a time limit, running
  // `whileWaiting` between short waits; the status becomes -1. Nothing
  // happens when none runs.
  void Stop(const WaitStep& whileWaiting = nullptr);
  int Status() const { return status_.load(std::memory_order_acquire); }
  bool Running() const { return thread_.joinable(); }
  int Rate() const { return rate_; }

  // While the returned lock is held the thread takes no frame: hold it
  // while the display the frames come from is replaced. Waits for a frame
  // being taken, running `whileWaiting` meanwhile.
  std::unique_lock<std::mutex> HoldFrames(const WaitStep& whileWaiting = nullptr);

 private:
  void Run();

  const OutlineFinder finder_;
  FrameSource frames_;
  int rate_ = 0;
  std::atomic<int> status_{-1};
  std::mutex frameLock_;
  std::mutex runLock_;
  std::condition_variable runChanged_;
  bool running_ = false;
  std::atomic<bool> finished_{true};
  std::thread thread_;
};

}  // namespace mvcam
