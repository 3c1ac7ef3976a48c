// What the session asks of a started slot's device holder (the holder
// owns the slot's frame source, its second source for the sub-image box
// and its preview display). The session reaches cameras and previews only
// through these operations; an adapter over the device holder implements
// them.
#pragma once

#include <w32/hresult.h>
#include <w32/types.h>

#include <opencv2/core/mat.hpp>

#include "api/pipeline/capture_holder.h"

#include <cstdint>
#include <memory>

namespace mvcam {

// The capture operations (frames, crop box, capture size) come from
// CaptureHolder, which the capture pipeline works through.
class SlotHolder : public CaptureHolder {
 public:
  // Destroying a holder releases everything it owns.
  virtual ~SlotHolder() = default;

  // Sets the frame source up for the device with these ids and builds a
  // new display (inside `parent`, or a window of its own without one);
  // negative on failure, which also deletes the source.
  virtual int Start(HWND parent, const wchar_t* vid, const wchar_t* pid, bool stillPin, const RECT& rect) = 0;
  // Runs the second source (dropping it when it fails) and the source.
  virtual bool Run() = 0;

  // The kind of frame source the holder makes (0 USB camera, 2 network
  // streamer).
  virtual int SourceKind() const = 0;
  virtual bool HasFrameSource() const = 0;
  // Creates the frame source of the holder's kind when there is none.
  virtual void EnsureFrameSource() = 0;
  // The source's pixel-format preference for its next set-up (1 MJPG, 0
  // YUY2); the source is created first when missing.
  virtual void SetPreferMjpg(int mjpg) = 0;
  // Asks the source (created first when missing) for a capture size.
  virtual HRESULT SetSourceResolution(int width, int height) = 0;
  // The capture size in use (the source is created first when missing).
  virtual void GetResolution(int32_t& width, int32_t& height) = 0;
  // Removes a second source that is not running, then runs the source.
  virtual bool RunSourceDroppingIdleSubImage() = 0;
  // Tells the second source (if any) and then the source to stop.
  virtual void StopSources() = 0;

  // The portrait camera as second source in the display's sub-image box.
  virtual HRESULT StartSubImageSource(const wchar_t* vid, const wchar_t* pid, const RECT& box) = 0;

  // Display operations; each does nothing without a display.
  virtual void HideOwnWindow() = 0;
  virtual void SetOutlineMode(bool on, bool several, float areaFraction) = 0;
  virtual void EnableCropBox(bool on) = 0;
  // Clears `box`, then the display's crop box; false without a display.
  virtual bool GetCropRect(RECT& box) = 0;
  // The display's crop box; false without a display or when refused.
  virtual bool SetCropRect(int left, int top, int right, int bottom, int flag) = 0;
  // Multiples of 90 only; the display and the still output turn with it.
  virtual void SetAngle(int degrees) = 0;
  // Non-zero lets the mouse wheel zoom the preview (and a click focus it);
  // 0 forbids both and shows the whole frame again.
  virtual void EnableWheelZoom(int on) = 0;
  // 1 zooms in one step, any other value out one step.
  virtual void Zoom(int direction) = 0;

  // The source's image property (VideoProcAmp number 0 to 9), the value
  // adjusted to the control's range and step; and its camera control
  // (CameraControl number 0 to 6). The source is created first when
  // missing. Negative on failure.
  virtual HRESULT SetVideoProcAmp(int property, int32_t& value) = 0;
  virtual HRESULT SetCameraControl(int property, int32_t value) = 0;

  // Records what the display shows (its composed pictures) into `path` at
  // width x height and `frameRate` pictures a second, replacing a recorder
  // the holder still has: S_OK or the recorder's error; E_POINTER without
  // a display.
  virtual HRESULT StartRecording(const wchar_t* path, int width, int height, int frameRate) = 0;
  // Stops and deletes the recorder (which closes the file): its stop
  // result, S_OK when the file was closed; E_POINTER without a recorder.
  virtual HRESULT StopRecording() = 0;
  // Makes `rect` the display rectangle (client coordinates of the window
  // the display lies in) and moves the display window there, repainted.
  virtual void MoveDisplay(const RECT& rect) = 0;

  // The display's newest frame, and a frame from the source's still
  // output; empty when there is none.
  virtual cv::Mat GetDisplayFrame() = 0;
  virtual cv::Mat GetSourceFrame() = 0;
  // The display's newest frame shared rather than copied (never write into
  // it), and its size alone; empty and 0 x 0 when there is none.
  virtual cv::Mat ShareDisplayFrame() = 0;
  virtual cv::Size GetDisplayFrameSize() = 0;
};

// A holder with display mode 0 (a canvas inside the caller's window) or
// non-zero (a preview window of the library's own on its own thread) whose
// frame source is of `sourceKind` (CreateFrameSource); null when this
// build cannot make one.
std::unique_ptr<SlotHolder> CreateSlotHolder(int displayMode, int sourceKind = 0);

}  // namespace mvcam
