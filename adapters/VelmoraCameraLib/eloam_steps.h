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

class CameraSteps {
 public:
  explicit CameraSteps(LogFn log) : log_(log) {}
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
  HELOAMVIEW view_ = nullptr;
  HELOAMTHUMBNAIL thumbnail_ = nullptr;
  HELOAMVIDEO video_ = nullptr;
  // Appended on the SDK's thread while the exports read it.
  mutable std::mutex devicesLock_;
  std::vector<HELOAMDEVICE> devices_;
};

}  // namespace eloam_steps
