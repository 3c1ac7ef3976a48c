// What a preview display shares with its threads: the frame slots, the
// flags and view settings the workers read, the stop signal, and what only
// the display window's thread touches (the kept frames, the outline list
// and, for a display with a window of its own, the canvas).
//
// Each worker and the window thread hold a reference, so the core lives
// until the last of them has ended: a display that gives up waiting for a
// thread never frees what that thread still uses.
#pragma once

#include "capture/display/deferred_frame.h"
#include "capture/display/unique_handle.h"
#include "capture/handoff/frame_slot.h"

#include <w32/types.h>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <atomic>
#include <memory>
#include <vector>

namespace mvcam {

class CObjectContainer;

class DisplayCore {
 public:
  DisplayCore();
  ~DisplayCore();
  DisplayCore(const DisplayCore&) = delete;
  DisplayCore& operator=(const DisplayCore&) = delete;

  // Moves each side of `rect` inwards by its margin when all four margins
  // are 0 or more and the rectangle stays non-empty; else leaves it.
  void ApplyMargins(RECT* rect) const;

  // Sets the stop flag and the stop event; the workers end at their next
  // look.
  void RequestStop();
  bool StopRequested() const { return stop.load(std::memory_order_acquire); }

  // ---- Shared by every thread.
  std::atomic<bool> stop{false};
  UniqueHandle stopEvent;  // manual reset
  std::atomic<HWND> window{nullptr};

  // Input slot 0 is filled by the main frame source, 1 by the second source
  // of the sub-image box; the output slots hold converted 24-bit BGR
  // pictures, top row first.
  FrameSlot input[2];
  FrameSlot output[2];

  std::atomic<bool> outlineMode{false};
  std::atomic<bool> outlineDrawing{false};
  std::atomic<bool> severalOutlines{false};
  std::atomic<float> outlineAreaFraction{0.03f};
  std::atomic<bool> recording{false};
  std::atomic<int> margins[4] = {-1, -1, -1, -1};  // left, top, right, bottom
  std::atomic<int> angle{0};
  std::atomic<int> frameRateLimit{-1};
  // How far (1, 2, 4 or 8) the window's view lets MJPG frames be reduced
  // while they are decoded; the window's thread sets it as the view
  // changes.
  std::atomic<int> viewReduction{1};
  // Whether the window's view has no area (the session's own hidden
  // window, kept for capture): its frames are kept but never seen, so the
  // outlines are searched and kept without being drawn on a copy.
  std::atomic<bool> viewShowsNothing{false};
  // Frames of input slot 0 the conversion worker took, and frames the
  // window kept as its newest: what a benchmark or a log line reports.
  std::atomic<uint64_t> framesReceived{0};
  std::atomic<uint64_t> framesShown{0};

  // ---- The conversion worker's own.
  int64_t lastDecodeTime = 0;
  int64_t counterFrequency = 1;

  // What the frame in output slot 0 stands for: written by the conversion
  // worker before it marks the frame new, read by the drawing worker
  // before it marks it taken. A reduction above 1 means the slot holds
  // the frame reduced that far, and `compressed` the frame itself.
  struct SlotFrame {
    int width = 0;
    int height = 0;
    int reduction = 1;
    std::shared_ptr<const CompressedFrame> compressed;
  };
  SlotFrame slotFrame;

  // ---- The display window's thread only.
  // The newest frame; while it is empty and a deferred frame waits, that
  // one is decoded into it when it is first read (TakeNewestFrame).
  cv::Mat newestFrame;
  DeferredFrame deferredFrame;
  cv::Mat newestSubFrame;
  std::vector<cv::RotatedRect> outlines;
  // The canvas of a display with a window of its own, created and deleted
  // by its window thread.
  std::unique_ptr<CObjectContainer> ownCanvas;
  std::atomic<bool> hasOwnCanvas{false};
};

}  // namespace mvcam
