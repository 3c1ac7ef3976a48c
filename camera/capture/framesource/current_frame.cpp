/*
 * Keeps the latest BGR picture under one lock. StoreJpeg ends in Store, which replaces the
 * picture, offers it to the bound slot and then notifies the window. PushTo, Copy and Size read
 * the same picture on demand.
 */
#include "capture/framesource/current_frame.h"

#include "capture/handoff/bgr24_data.h"
#include "capture/windowing/window_calls.h"
#include "imaging/files/jpeg_frame.h"

#include <w32/capture/media_type.h>

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace mvcam {
namespace {

// The picture's rows, last first, into `rows`.
void RowsBottomUp(const cv::Mat& frame, BYTE* rows) {
  // For a 4 x 2 picture a row is 12 bytes: row 0 goes to offset 12 and row 1 to offset 0. ptr(i)
  // finds the source row even if the Mat pads its rows.
  const size_t rowBytes = static_cast<size_t>(frame.cols) * 3;
  for (int i = 0; i < frame.rows; ++i)
    std::memcpy(rows + static_cast<size_t>(frame.rows - 1 - i) * rowBytes, frame.ptr(i), rowBytes);
}

}  // namespace

bool CurrentFrame::StoreJpeg(const unsigned char* data, size_t length) {
  if (!data || length == 0) return false;
  cv::Mat frame = DecodeJpegFrame(data, static_cast<unsigned long>(length));
  if (frame.empty()) return false;
  if (frame.channels() == 1) cv::cvtColor(frame, frame, cv::COLOR_GRAY2BGR);
  Store(std::move(frame));
  return true;
}

void CurrentFrame::Store(cv::Mat frame) {
  if (frame.empty() || frame.type() != CV_8UC3) return;
  HWND window;
  UINT message;
  {
    std::lock_guard<std::mutex> lock(lock_);
    frame_ = std::move(frame);
    // While the slot's frame is untaken its reader may be using the buffer, so only frame_ is
    // replaced.
    if (slot_ && FrameSlotAcceptsFrame(*slot_)) {
      slotRows_.resize(frame_.total() * 3);
      RowsBottomUp(frame_, slotRows_.data());
      FillFrameSlot(static_cast<int32_t>(slotRows_.size()), slot_, MEDIASUBTYPE_RGB24, slotRows_.data(),
                    frame_.cols, frame_.rows);
    }
    window = window_;
    message = message_;
  }
  // Posted after the lock is released, using the window and message read together under it.
  if (window) PostWindowMessage(window, message, 0, 0);
}

void CurrentFrame::BindSlot(FrameSlot* slot) {
  // Waits out a Store in progress, which is why the old slot is out of use on return.
  std::lock_guard<std::mutex> lock(lock_);
  slot_ = slot;
}

void CurrentFrame::SetNotifyWindow(HWND window, UINT message) {
  std::lock_guard<std::mutex> lock(lock_);
  window_ = window;
  message_ = message;
}

bool CurrentFrame::PushTo(CBGR24Data* receiver) {
  if (!receiver) return false;
  std::lock_guard<std::mutex> lock(lock_);
  if (frame_.empty()) return false;
  std::vector<BYTE> rows(frame_.total() * 3);
  RowsBottomUp(frame_, rows.data());
  receiver->SetData(frame_.cols, frame_.rows, rows.data());
  return true;
}

cv::Mat CurrentFrame::Copy() {
  std::lock_guard<std::mutex> lock(lock_);
  // Plain Mat copies share pixels, so only a clone stays unchanged apart from frame_.
  return frame_.clone();
}

bool CurrentFrame::Size(int* width, int* height) {
  std::lock_guard<std::mutex> lock(lock_);
  if (frame_.empty()) return false;
  if (width) *width = frame_.cols;
  if (height) *height = frame_.rows;
  return true;
}

}  // namespace mvcam
