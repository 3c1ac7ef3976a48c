// CShowVideoPro: the preview display of a started slot. It turns the frames
// of its two input slots into the live picture (conversion worker, drawing
// worker) and keeps the newest frame for capture. Two kinds stand behind
// it: CShowVideoThread (a window of its own on a thread of its own) and
// CShowVideoImpl (the canvas itself, inside the caller's window).
//
// Every operation that touches the canvas or the kept frames is a
// synchronous private message to the display window (display_messages.h),
// so it runs on the window's thread. The device holder creates displays,
// calls Create, sets the frame-rate limit and binds the input slots; it
// deletes a display only after unbinding its sources.
#pragma once

#include "capture/display/display_core.h"
#include "capture/display/show_hwnd.h"
#include "capture/display/unique_handle.h"
#include "imaging/canvas/water_mark_info.h"

#include <w32/imaging.h>
#include <w32/types.h>

#include <opencv2/core/mat.hpp>

#include <memory>
#include <vector>

class CShowVideoPro : public IShowHWnd {
 public:
  CShowVideoPro();
  virtual ~CShowVideoPro();
  CShowVideoPro(const CShowVideoPro&) = delete;
  CShowVideoPro& operator=(const CShowVideoPro&) = delete;

  HWND GetHWnd() override;
  // Starts the workers and the window in `parent` (client coordinates) or,
  // for the kind with a window of its own, at the screen rectangle without
  // a parent.
  virtual bool Create(HWND parent, int left, int top, int right, int bottom) = 0;
  virtual void ApplyMargins(RECT* rect);
  // Multiples of 90 only; stored modulo 360 (the sign kept).
  virtual bool SetAngle(int degrees) = 0;
  // Each value rounded to a multiple of 4; -1 (or any negative) means no
  // margins.
  virtual bool SetMargins(int left, int top, int right, int bottom);
  virtual void SetOutlineMode(bool on, bool several, float areaFraction);
  virtual void SetOutlineDrawing(bool on, bool several, float areaFraction);
  // The window's answer: 0 when done.
  virtual LRESULT EnableCropBox(bool on);
  virtual bool GetCropBox(RECT* rect);
  virtual bool SetCropBox(int left, int top, int right, int bottom, BYTE keepAspect);
  virtual bool Show(bool show);
  virtual BOOL Move(int left, int top, int right, int bottom);
  // Deep copies; empty without a frame.
  virtual cv::Mat GetFrame();
  virtual cv::Mat GetSubFrame();
  // The newest frame shared, not copied: read-only for the caller (a kept
  // frame is never written again). Empty without a frame.
  cv::Mat ShareFrame();
  // The newest frame's width and height without copying it; 0 x 0 without
  // a frame.
  cv::Size FrameSize();
  virtual std::vector<cv::Mat> GetCutImages();
  virtual bool AddSubImageBox(const RECT& rect);
  virtual bool GetSubImageBox(RECT* rect);
  virtual LRESULT RemoveSubImageBox();
  virtual bool SetWaterMark(mvcam::WaterMarkInfo info);
  virtual bool GetWaterMark(mvcam::WaterMarkInfo* info);
  virtual LRESULT RemoveWaterMark();
  // An empty matrix clears the overlay.
  virtual bool SetOverlayImage(cv::Mat overlay, int rasterOperation);
  virtual LRESULT EnableWheelZoom(int on);
  virtual void Zoom(bool in) = 0;
  // As ComposeFrame, but only while the recording flag is set; otherwise
  // the image is left untouched.
  virtual void ComposeForRecording(w32::Image& image);
  // The image is emptied, then holds the newest frame (24 bits, rows stored
  // bottom-up) with the sub-image box picture and the watermark drawn in.
  virtual void ComposeFrame(w32::Image& image);

  // ---- For the device holder.
  // Input slot 0 takes the main source's frames, 1 the second source's.
  mvcam::FrameSlot* InputSlot(int index);
  // Frames per second for MJPG decoding; below 1: no limit.
  void SetFrameRateLimit(int framesPerSecond);
  void SetRecording(bool on);
  bool IsRecording() const;

  // ---- State, for the holder and tests.
  int Angle() const;
  bool OutlineMode() const;
  bool OutlineDrawing() const;
  float OutlineAreaFraction() const;
  bool SeveralOutlines() const;
  void GetMargins(int* left, int* top, int* right, int* bottom) const;
  // Frames from the main source taken for conversion, and frames kept by
  // the window, since the display was made.
  uint64_t FramesReceived() const;
  uint64_t FramesShown() const;
  // How far (1, 2, 4 or 8) the next MJPG frames may be reduced while they
  // are decoded for the view; a reader of the frame still gets it whole.
  int ViewReduction() const;

  // How long the destructor waits for each thread.
  static constexpr DWORD kThreadWaitMs = 3000;

 protected:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT whenMissing) const;
  // Clears the stop flag and starts both workers.
  bool StartWorkers();
  // Sets the stop flag and waits up to kThreadWaitMs for the drawing and
  // then the conversion worker, handling messages sent to this thread.
  void StopWorkers();
  // Stores the angle (modulo 360) and turns the canvas when it changed.
  bool ApplyAngle(int degrees);

  std::shared_ptr<mvcam::DisplayCore> core_;
  HWND parent_ = nullptr;
  RECT rect_{};
  mvcam::UniqueHandle drawingWorker_;
  mvcam::UniqueHandle conversionWorker_;
};
