// A started slot's display and the receiver window, as the worker threads
// see them in tests.
#pragma once

#include "api/face/notifier.h"
#include "api/face/slot_view.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace mvcam_test {

// A slot whose display shows a picture; it keeps the crop box calls.
class PictureView : public mvcam::SlotView {
 public:
  explicit PictureView(cv::Mat picture) : picture_(std::move(picture)) {}
  cv::Mat DisplayFrame() override {
    std::lock_guard<std::mutex> lock(lock_);
    ++frames_;
    return picture_.clone();
  }
  bool SetCropRect(int left, int top, int right, int bottom, int flag) override {
    std::lock_guard<std::mutex> lock(lock_);
    crop_ = cv::Rect(cv::Point(left, top), cv::Point(right, bottom));
    cropOn_ = flag == 1;
    return true;
  }
  void EnableCropBox(bool on) override {
    std::lock_guard<std::mutex> lock(lock_);
    cropOn_ = on;
  }
  // What the display shows from now on.
  void Show(cv::Mat picture) {
    std::lock_guard<std::mutex> lock(lock_);
    picture_ = std::move(picture);
  }
  cv::Rect crop() {
    std::lock_guard<std::mutex> lock(lock_);
    return crop_;
  }
  bool cropOn() {
    std::lock_guard<std::mutex> lock(lock_);
    return cropOn_;
  }
  int frames() {
    std::lock_guard<std::mutex> lock(lock_);
    return frames_;
  }

 private:
  std::mutex lock_;
  cv::Mat picture_;
  cv::Rect crop_;
  bool cropOn_ = true;
  int frames_ = 0;
};

// The receiver window's queue.
class MessageQueue : public mvcam::Notifier {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  void Post(UINT message, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard<std::mutex> lock(lock_);
    messages_.push_back({message, wParam, lParam});
    arrived_.notify_all();
  }
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
    Post(message, wParam, lParam);
    return 0;
  }
  // Waits for the n-th message.
  bool WaitFor(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(lock_);
    return arrived_.wait_for(lock, limit, [&] { return messages_.size() >= n; });
  }
  std::vector<Message> messages() {
    std::lock_guard<std::mutex> lock(lock_);
    return messages_;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<Message> messages_;
};

}  // namespace mvcam_test
