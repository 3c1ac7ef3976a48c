// The fifteen exports of the capture build, and its start and end: the
// capture library is loaded when this library is and released with it.
#include "capture_adapter.h"

namespace {

adapters::VendorLibrary& Vendor() {
  static auto* library = new adapters::VendorLibrary;  // outlives every caller
  return *library;
}

vistrel_capture::CaptureAdapter& Adapter() {
  static auto* adapter = new vistrel_capture::CaptureAdapter(&Vendor());
  return *adapter;
}

__attribute__((constructor)) void StartAdapter() {
  Adapter().Start(adapters::VendorLibrary::ModuleDirectory(reinterpret_cast<const void*>(&StartAdapter)));
}

__attribute__((destructor)) void StopAdapter() {
  Adapter().Stop();
  Vendor().Unload();
}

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
