// The standard camera interface over the outside capture library
// (YuCapture): the device index mapping, the format list, frames copied or
// turned as they arrive, saved files placed and cut, PDF files.
#pragma once

#include "vendor_library.h"
#include "vistrel.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vistrel_capture {

// Rotation modes, numbered as the capture library numbers them.
enum RotateMode { kNoRotation = 0, kRotate270 = 1, kRotate180 = 2, kRotate90 = 3 };

// Paths are held in 260-byte buffers: 259 bytes and the terminator.
constexpr size_t kMaxPath = 259;

class CaptureAdapter {
 public:
  explicit CaptureAdapter(adapters::VendorLibrary* library);
  ~CaptureAdapter();
  CaptureAdapter(const CaptureAdapter&) = delete;
  CaptureAdapter& operator=(const CaptureAdapter&) = delete;

  // Start-up: loads folder\YuCapture.dll, initialises it and writes
  // Config.ini when it is missing. Always succeeds.
  void Start(const std::string& folder);
  // Shut-down: drops a pending frame and releases the capture library.
  void Stop();

  int ListDevices();
  const char* GetDeviceName(int index);
  int GetSupportedFormats(int index, FormatInfo* items);
  int OpenCamera(int index, const FormatInfo* format);
  int CloseCamera();
  int GetSize();
  int GetWidth();
  int GetHeight();
  int GetPreviewImage(unsigned char* buffer, int flag);
  int SetColorMode(int mode);
  int SetRotate(int degrees);
  int SetPicDeskew(int on);
  int SetManualCropRect(int x, int y, int width, int height);
  int SaveImage(const char* path);
  int SaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]);

  // The frame function: the capture library calls it on its own thread with
  // each preview frame (24-bit bottom-up pixels, valid for the call only).
  int OnFrame(unsigned char* frame, int width, int height, int size);

  // The capture library's device number for an interface index.
  int DeviceOf(int index);
  const std::string& configPath() const { return configPath_; }

 private:
  int CurrentDevice();
  void WriteConfig();
  void ForgetFrameLocked();

  adapters::VendorLibrary* library_;
  std::string configPath_;

  std::mutex frameLock_;  // the frame, its size and the rotation mode
  int device_ = 0;
  int rotateMode_ = kNoRotation;
  std::vector<uint8_t> frame_;  // the adapter's own copy (mode 0) or turned frame
  bool hasFrame_ = false;
  // A turned frame, once fetched, is released, but its size, width and
  // height still answer until the next frame, an open, a close or a change
  // of rotation: callers size their buffer before a fetch and paint with
  // the width and height after it, and the size stays width x height x 3.
  bool fetchedTurned_ = false;
  int frameWidth_ = 0, frameHeight_ = 0;
  size_t frameBytes_ = 0;
  int cropLeft_ = 0, cropTop_ = 0, cropRight_ = 0, cropBottom_ = 0;
};

}  // namespace vistrel_capture
