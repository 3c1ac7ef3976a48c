// The standard camera interface as the camera demo binds it: fifteen
// functions of vistrel.dll found by name, and the library's own format
// record.
#pragma once

#include <vistrel.h>

#include <functional>
#include <string>

namespace kavvc {

struct StandardCamera {
  int (*ListDevices)() = nullptr;
  const char* (*GetDeviceName)(int) = nullptr;
  int (*GetSupportedFormats)(int, FormatInfo*) = nullptr;
  int (*OpenCamera)(int, const FormatInfo*) = nullptr;
  int (*CloseCamera)() = nullptr;
  int (*GetSize)() = nullptr;
  int (*GetHeight)() = nullptr;
  int (*GetWidth)() = nullptr;
  int (*GetPreviewImage)(unsigned char*, int) = nullptr;
  int (*SetColorMode)(int) = nullptr;
  int (*SetRotate)(int) = nullptr;
  int (*SetPicDeskew)(int) = nullptr;
  int (*SetManualCropRect)(int, int, int, int) = nullptr;
  int (*SaveImage)(const char*) = nullptr;
  int (*SaveToPDF)(const char*, int, const char (*)[VISTREL_PATH_SLOT]) = nullptr;
};

// Shows a message box with no owner and no caption.
using LoadFailureReport = std::function<void(const std::wstring& text)>;

// Loads vistrel.dll (beside the program or in W32_DLL_PATH) and binds the
// fifteen functions in the interface's order. 0 on success; -1 after
// reporting "加载动态库失败" (no library) or "加载失败" (a function is
// missing). The library stays loaded for the life of the process.
int LoadCameraInterface(StandardCamera* camera, const LoadFailureReport& report);

}  // namespace kavvc
