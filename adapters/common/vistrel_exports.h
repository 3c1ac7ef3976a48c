// The fifteen exports of a vistrel build, each handing its arguments to the
// member of the same name of the build's adapter object:
//   VISTREL_FORWARDING_EXPORTS(Adapter())
#pragma once

#include "vistrel.h"

// Expands to function definitions, so use it at namespace scope and in just one source file of a
// build, or the linker meets each name twice. The argument is pasted into every body and evaluated
// again on each call: an accessor such as Adapter() has to return the same object each time, or
// OpenCamera and a later GetPreviewImage would work on different cameras. C linkage keeps the
// names free of C++ mangling for callers that look them up by name. Arguments and results pass
// through unchanged, so checks on an index, a null pointer or a count belong in the adapter's
// members.
#define VISTREL_FORWARDING_EXPORTS(adapter)                                                          \
  extern "C" {                                                                                       \
  int WINAPI ListDevices() { return (adapter).ListDevices(); }                                       \
  const char* WINAPI GetDeviceName(int index) { return (adapter).GetDeviceName(index); }             \
  int WINAPI GetSupportedFormats(int index, FormatInfo* items) {                                     \
    return (adapter).GetSupportedFormats(index, items);                                              \
  }                                                                                                  \
  int WINAPI OpenCamera(int index, const FormatInfo* format) { return (adapter).OpenCamera(index, format); } \
  int WINAPI CloseCamera() { return (adapter).CloseCamera(); }                                       \
  int WINAPI GetSize() { return (adapter).GetSize(); }                                               \
  int WINAPI GetWidth() { return (adapter).GetWidth(); }                                             \
  int WINAPI GetHeight() { return (adapter).GetHeight(); }                                           \
  int WINAPI GetPreviewImage(unsigned char* buffer, int flag) {                                      \
    return (adapter).GetPreviewImage(buffer, flag);                                                  \
  }                                                                                                  \
  int WINAPI SetColorMode(int mode) { return (adapter).SetColorMode(mode); }                         \
  int WINAPI SetRotate(int degrees) { return (adapter).SetRotate(degrees); }                         \
  int WINAPI SetPicDeskew(int on) { return (adapter).SetPicDeskew(on); }                             \
  int WINAPI SetManualCropRect(int x, int y, int width, int height) {                                \
    return (adapter).SetManualCropRect(x, y, width, height);                                         \
  }                                                                                                  \
  int WINAPI SaveImage(const char* path) { return (adapter).SaveImage(path); }                       \
  int WINAPI SaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]) {       \
    return (adapter).SaveToPDF(pdfPath, count, files);                                               \
  }                                                                                                  \
  }
