// libvistrel.so loaded as its callers load it, with the functions of the
// standard interface (and the camera library's own that it carries) bound
// by name.
#pragma once

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include "../../../include/vistrel.h"

namespace mvcam_test {

// Base of the fixtures that call the library. A derived SetUp prepares its environment and then
// calls Bind; a derived TearDown has to call the one here so that the camera is closed.
class VistrelLibraryTest : public ::testing::Test {
 protected:
  // Binds every function; fails at the first the library lacks.
  void Bind() {
    ASSERT_TRUE(lib_.ok()) << lib_.error();
// The pointer's own declared type serves as the type of the lookup, so a signature is written
// once, at the member. The assertion only leaves Bind, which is why callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
#define BIND(var, name)                \
  var = lib_.Get<decltype(var)>(name); \
  ASSERT_TRUE(var) << name
    BIND(listDevices, "ListDevices");
    BIND(deviceName, "GetDeviceName");
    // This function is exported with C++ linkage, hence the mangled name.
    BIND(deviceNameEx, "_Z15GetDeviceNameExi");
    BIND(formats, "GetSupportedFormats");
    BIND(open, "OpenCamera");
    BIND(close, "CloseCamera");
    BIND(size, "GetSize");
    BIND(width, "GetWidth");
    BIND(height, "GetHeight");
    BIND(preview, "GetPreviewImage");
    BIND(colorMode, "SetColorMode");
    BIND(rotate, "SetRotate");
    BIND(deskew, "SetPicDeskew");
    BIND(crop, "SetManualCropRect");
    BIND(saveImage, "SaveImage");
    BIND(saveToPdf, "SaveToPDF");
    BIND(multiPage, "M_MakeMultiPageFile");
    BIND(getLastError, "M_GetLastError");
#undef BIND
  }
  void TearDown() override {
    // Still null when Bind stopped before reaching it.
    if (close) close();
  }

  // Lives as long as the fixture, so the pointers stay usable through TearDown.
  ck_test::Library lib_{ck_test::BinDir() + "/libvistrel.so"};
  int (*listDevices)() = nullptr;
  const char* (*deviceName)(int) = nullptr;
  const char* (*deviceNameEx)(int) = nullptr;
  int (*formats)(int, FormatInfo*) = nullptr;
  int (*open)(int, const FormatInfo*) = nullptr;
  int (*close)() = nullptr;
  int (*size)() = nullptr;
  int (*width)() = nullptr;
  int (*height)() = nullptr;
  int (*preview)(unsigned char*, int) = nullptr;
  int (*colorMode)(int) = nullptr;
  int (*rotate)(int) = nullptr;
  int (*deskew)(int) = nullptr;
  int (*crop)(int, int, int, int) = nullptr;
  int (*saveImage)(const char*) = nullptr;
  int (*saveToPdf)(const char*, int, const char (*)[VISTREL_PATH_SLOT]) = nullptr;
  int (*multiPage)(const wchar_t*, int, int) = nullptr;
  int (*getLastError)(wchar_t*, int*) = nullptr;
};

}  // namespace mvcam_test
