// The steps that drive a pair of document cameras through the eloam SDK:
// a view and a thumbnail strip in host windows, the devices the SDK
// reports, one open video, and pictures taken into files. The camera
// wrapper exports them one to one; the scanner control's eloam camera
// family performs the same steps, so they live here once, with the log
// they write to handed in.
#pragma once

#include <eloam.h>

#include <mutex>
#include <string>
#include <vector>

namespace eloam_steps {

// Where the steps' progress lines go: a printf-style writer that knows
// its own log file and source name; `line` is the caller's line number.
using LogFn = void (*)(int line, const char* format, ...);

// Where the scanner control's camera family differs from the wrapper.
// The defaults are the wrapper's behaviour.
struct StepOptions {
  bool removalEmptiesList = false;   // a removal event (2) empties the device list
  bool initDevsOnce = false;         // only the first InitCamera registers with the SDK
  void* callbackData = nullptr;      // the device-change function's user value (kept for the host)
  bool thumbnailWithoutParent = false;
  bool openOnlyWhenClosed = false;   // -2 while a video is open, and for other camera numbers
  int settleMs = 0;                  // pause after creating the video
  bool endReleasesView = false;      // EndCamera releases the view as well
};

class CameraSteps {
 public:
  explicit CameraSteps(LogFn log, StepOptions options = {}) : log_(log), options_(options) {}
  ~CameraSteps();
  CameraSteps(const CameraSteps&) = delete;
  CameraSteps& operator=(const CameraSteps&) = delete;

  int InitCamera(HWND viewWindow, HWND thumbnailWindow);
  int OpenAndSetCamera(int camera, int resolution, ELOAM_ATTACHCALLBACK attach, void* data);
  int SetRotate(int type);
  int SetPicDeskew(int type);
  int SetThreshold(int type);
  int TakePic(const char* path);
  void EndCamera();

  // The SDK's device-change report (type 1 video, event 1 arrival).
  void DeviceChanged(long type, long index, long event);
  size_t DeviceCount() const;

 private:
  HELOAMDEVICE Device(size_t index) const;

  LogFn log_;
  StepOptions options_;
  int initCalls_ = 0;
  HELOAMVIEW view_ = nullptr;
  HELOAMTHUMBNAIL thumbnail_ = nullptr;
  HELOAMVIDEO video_ = nullptr;
  // Appended on the SDK's thread while the exports read it.
  mutable std::mutex devicesLock_;
  std::vector<HELOAMDEVICE> devices_;
};

}  // namespace eloam_steps
