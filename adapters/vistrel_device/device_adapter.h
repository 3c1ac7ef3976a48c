// The standard camera interface forwarded to the outside device library
// (kav), which addresses every device operation by number: the adapter
// remembers the device opened last and supplies it.
#pragma once

#include "vistrel.h"

#include <w32/module.h>

#include <atomic>
#include <string>

namespace vistrel_device {

// The device library's file beside an adapter at `modulePath`: the path
// cut before "vistrel.dll" (or, under another name, after its last
// backslash) with "kav.dll" appended.
std::string DeviceLibraryPath(const std::string& modulePath);

class DeviceAdapter {
 public:
  DeviceAdapter() = default;
  ~DeviceAdapter() { Detach(); }
  DeviceAdapter(const DeviceAdapter&) = delete;
  DeviceAdapter& operator=(const DeviceAdapter&) = delete;

  // Loads the device library at `path` and binds its entry points; a
  // missing library or entry point leaves that binding empty.
  void Attach(const std::string& path);
  void Detach();

  // Each answers kMissingEntry (-99) when its entry point is missing (null
  // for the name, nothing for no result); otherwise the library's answer.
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

 private:
  HMODULE module_ = nullptr;
  std::atomic<int> device_{0};

  int (*listDevices_)() = nullptr;
  const char* (*getDeviceName_)(int) = nullptr;
  int (*getSupportedFormats_)(int, FormatInfo*) = nullptr;
  int (*openDevice_)(int, const FormatInfo*) = nullptr;
  int (*closeDevice_)(int) = nullptr;
  int (*getSize_)(int) = nullptr;
  int (*getHeight_)(int) = nullptr;
  int (*getWidth_)(int) = nullptr;
  int (*getPreviewImage_)(int, unsigned char*, int) = nullptr;
  int (*setColorMode_)(int, int) = nullptr;
  int (*setRotate_)(int, int) = nullptr;
  int (*setRotateCrop_)(int, int) = nullptr;
  int (*setCropRect_)(int, int, int, int, int) = nullptr;  // ordinal 30
  int (*saveImage_)(int, const char*, int) = nullptr;
  int (*saveToPdf_)(const char*, int, const char (*)[VISTREL_PATH_SLOT]) = nullptr;
};

}  // namespace vistrel_device
