// DeviceHolder: what a started camera slot owns: its frame source, an
// optional second source that feeds the display's sub-image box, the
// preview display and an optional video recorder. The session starts,
// stops, turns, records and fetches frames only through it.
//
// All operations run on the thread that calls the session; the holder has
// no lock. The display owns the frame slots the sources write into, so
// the holder unbinds (or stops) the sources before it deletes a display.
#pragma once

#include "capture/display/show_video_pro.h"
#include "capture/framesource/video_base_class.h"
#include "capture/holder/video_recorder.h"

#include <w32/types.h>

#include <opencv2/core/mat.hpp>

#include <memory>

namespace mvcam {

class DeviceHolder {
 public:
  // Non-zero: a preview window of the library's own on its own thread
  // (CShowVideoThread); 0: the preview inside the caller's window
  // (CShowVideoImpl). The source kind is 0 and there is no frame-rate limit.
  explicit DeviceHolder(int displayMode);
  // Releases everything the holder owns.
  ~DeviceHolder();
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;

  // Sets the source up for the device (id1, id2; created when missing) and
  // builds a new display in `parent` (none: a window of its own) at the
  // rectangle; does not run the source. The source's set-up result: a
  // negative one also deletes the source and leaves the display as it was;
  // a positive one (1: no device matched) still builds the display.
  int Start(HWND parent, const wchar_t* id1, const wchar_t* id2, BYTE stillPin, int left, int top,
            int right, int bottom);
  // Stops recording, removes the sub-image box, stops and deletes both
  // sources (unbound first), then deletes the display.
  void Release();
  // Moves the display window to the holder's rectangle.
  void MoveWindow();
  // Opens (id1, id2) as the second source feeding a sub-image box at the
  // rectangle (either corner order); runs it when the main source runs.
  // The set-up result, or E_FAIL (then without a second source).
  HRESULT StartSubImageSource(const wchar_t* id1, const wchar_t* id2, int left, int top, int right,
                              int bottom);
  void StopSubImageSource();
  // Multiples of 90 only (others are ignored); stored modulo 360 with the
  // sign kept, and passed to the display and the source's still output.
  void SetAngle(int degrees);
  // The display's newest frame (a deep copy); empty without a display.
  cv::Mat GetDisplayFrame();
  // The display's newest frame shared (read-only, never written again) and
  // its size alone; empty and 0 x 0 without a display or a frame.
  cv::Mat ShareDisplayFrame();
  cv::Size GetDisplayFrameSize();
  // The newest frame with the sub-image box picture and the watermark
  // drawn in, upright 24-bit BGR; empty without one.
  cv::Mat GetComposedFrame();
  // A frame from the source's still output; empty without a source.
  cv::Mat GetSourceFrame();
  // Clears `rect`, then the display's crop box; false without a display.
  bool GetCropRect(RECT* rect);
  bool SetCropRect(int left, int top, int right, int bottom, int flag);
  // The source's capture size (the source is created when missing).
  void GetResolution(int* width, int* height);
  // Runs the second source (dropping it when that fails) and the source.
  bool Run();
  // E_POINTER without a display; E_NOTIMPL when this build has no recorder.
  HRESULT StartRecording(const wchar_t* path, int width, int height, int frameRate);
  // E_POINTER without a recorder; else the recorder's stop result.
  HRESULT StopRecording();

  // ---- Fields the session reads and writes.
  int displayMode() const { return displayMode_; }
  int sourceKind() const { return sourceKind_; }
  // Set once, before the first source is made: the session makes the
  // holder of a network streamer with kind 2.
  void SetSourceKind(int kind) { sourceKind_ = kind; }
  RECT& rect() { return rect_; }
  int rotation() const { return rotation_; }
  int previewFrameRateLimit() const { return previewFrameRateLimit_; }
  void SetPreviewFrameRateLimit(int limit) { previewFrameRateLimit_ = limit; }
  HWND parentWindow() const { return parentWindow_; }
  CShowVideoPro* display() const { return display_.get(); }
  CVideoBaseClass* source() const { return source_.get(); }
  CVideoBaseClass* subImageSource() const { return subImageSource_.get(); }
  IVideoRecorder* recorder() const { return recorder_.get(); }
  // The source, created for the holder's kind when missing (null when the
  // kind is not built in).
  CVideoBaseClass* EnsureSource();

 private:
  void DeleteSubImageSource();
  void DeleteRecorder();

  int displayMode_;
  int sourceKind_ = 0;
  RECT rect_{};
  int rotation_ = 0;
  int previewFrameRateLimit_ = -1;
  HWND parentWindow_ = nullptr;
  // Declared before the sources, so that a holder going away deletes the
  // sources (which write into the display's slots) before the display.
  std::unique_ptr<CShowVideoPro> display_;
  std::unique_ptr<CVideoBaseClass> source_;
  std::unique_ptr<CVideoBaseClass> subImageSource_;
  std::unique_ptr<IVideoRecorder> recorder_;
  bool recorderCom_ = false;  // the recorder's CoInitialize took (undone with it)
};

}  // namespace mvcam
