// The fifteen exports of the device build, and its attach and detach: the
// device library beside this one is loaded with it and freed with it.
#include "device_adapter.h"

#include <w32/module.h>
#include <w32/unicode.h>

namespace {

vistrel_device::DeviceAdapter& Adapter() {
  static auto* adapter = new vistrel_device::DeviceAdapter;  // outlives every caller
  return *adapter;
}

__attribute__((constructor)) void AttachAdapter() {
  // The own path is read whole: a short buffer would lose the folder.
  std::string self = w32::WideToUtf8(w32::ModulePathOf(reinterpret_cast<const void*>(&AttachAdapter)));
  Adapter().Attach(vistrel_device::DeviceLibraryPath(self));
}

__attribute__((destructor)) void DetachAdapter() { Adapter().Detach(); }

}  // namespace

extern "C" {

int WINAPI ListDevices() { return Adapter().ListDevices(); }
const char* WINAPI GetDeviceName(int index) { return Adapter().GetDeviceName(index); }
int WINAPI GetSupportedFormats(int index, FormatInfo* items) { return Adapter().GetSupportedFormats(index, items); }
int WINAPI OpenCamera(int index, const FormatInfo* format) { return Adapter().OpenCamera(index, format); }
int WINAPI CloseCamera() { return Adapter().CloseCamera(); }
int WINAPI GetSize() { return Adapter().GetSize(); }
int WINAPI GetWidth() { return Adapter().GetWidth(); }
int WINAPI GetHeight() { return Adapter().GetHeight(); }
int WINAPI GetPreviewImage(unsigned char* buffer, int flag) { return Adapter().GetPreviewImage(buffer, flag); }
int WINAPI SetColorMode(int mode) { return Adapter().SetColorMode(mode); }
int WINAPI SetRotate(int degrees) { return Adapter().SetRotate(degrees); }
int WINAPI SetPicDeskew(int on) { return Adapter().SetPicDeskew(on); }
int WINAPI SetManualCropRect(int x, int y, int width, int height) {
  return Adapter().SetManualCropRect(x, y, width, height);
}
int WINAPI SaveImage(const char* path) { return Adapter().SaveImage(path); }
int WINAPI SaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]) {
  return Adapter().SaveToPDF(pdfPath, count, files);
}

}  // extern "C"
