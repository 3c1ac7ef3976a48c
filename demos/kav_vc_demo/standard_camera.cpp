/*
 * Loads the camera library and looks up its functions by name into a local table, which is copied
 * to the caller only when complete. After a failure the caller's table is therefore unchanged.
 */
#include "standard_camera.h"

#include <w32/module.h>

namespace kavvc {
namespace {

// The cast checks nothing: the field's declared signature must match the exported function, or
// calls through it are undefined.
template <class Fn>
bool Bind(HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
  return fn != nullptr;
}

}  // namespace

int LoadCameraInterface(StandardCamera* camera, const LoadFailureReport& report) {
  HMODULE module = LoadLibraryA("vistrel.dll");
  if (!module) {
    report(L"加载动态库失败");
    return -1;
  }
  StandardCamera c;
  // The chain stops at the first missing name, so later fields stay null in the local table.
  bool ok = Bind(module, "ListDevices", c.ListDevices) && Bind(module, "GetDeviceName", c.GetDeviceName) &&
            Bind(module, "GetSupportedFormats", c.GetSupportedFormats) &&
            Bind(module, "OpenCamera", c.OpenCamera) && Bind(module, "CloseCamera", c.CloseCamera) &&
            Bind(module, "GetSize", c.GetSize) && Bind(module, "GetHeight", c.GetHeight) &&
            Bind(module, "GetWidth", c.GetWidth) && Bind(module, "GetPreviewImage", c.GetPreviewImage) &&
            Bind(module, "SetColorMode", c.SetColorMode) && Bind(module, "SetRotate", c.SetRotate) &&
            Bind(module, "SetPicDeskew", c.SetPicDeskew) &&
            Bind(module, "SetManualCropRect", c.SetManualCropRect) && Bind(module, "SaveImage", c.SaveImage) &&
            Bind(module, "SaveToPDF", c.SaveToPDF);
  if (!ok) {
    report(L"加载失败");
    return -1;
  }
  *camera = c;
  return 0;
}

}  // namespace kavvc
