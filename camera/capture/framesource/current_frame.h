// CurrentFrame: the newest frame of a source that decodes its own frames
// (the TCP frame server, the outside streamer). The source's worker stores
// each decoded picture; the display side takes it through a bound
// FrameSlot (rows bottom-up, tagged RGB24, a frame dropped while the slot
// still holds one untaken), a copy, or a receiver buffer; a window may be
// told of each new frame. One lock guards it all.
#pragma once

#include "capture/handoff/frame_slot.h"

#include <w32/types.h>

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <mutex>
#include <vector>

namespace mvcam {

class CBGR24Data;

class CurrentFrame {
 public:
  CurrentFrame() = default;
  CurrentFrame(const CurrentFrame&) = delete;
  CurrentFrame& operator=(const CurrentFrame&) = delete;

  // Decodes a JPEG and stores its picture (a grey one widened to three
  // channels); false, and the last frame kept, when it cannot be decoded.
  bool StoreJpeg(const unsigned char* data, size_t length);
  // Stores a 24-bit BGR picture.
  void Store(cv::Mat frame);

  // Every new frame also goes into `slot` (null: none). After the call the
  // old slot is never written again.
  void BindSlot(FrameSlot* slot);
  // Each new frame is announced to `window` with `message` (wParam and
  // lParam 0); a null window announces nothing.
  void SetNotifyWindow(HWND window, UINT message);

  // The frame, rows in reverse order, into `receiver`; false without a
  // frame or receiver.
  bool PushTo(CBGR24Data* receiver);
  // A copy; empty before the first frame.
  cv::Mat Copy();
  // The frame's size; false (outputs untouched) before the first frame.
  bool Size(int* width, int* height);

 private:
  std::mutex lock_;
  cv::Mat frame_;
  FrameSlot* slot_ = nullptr;
  std::vector<BYTE> slotRows_;
  HWND window_ = nullptr;
  UINT message_ = 0;
};

}  // namespace mvcam
