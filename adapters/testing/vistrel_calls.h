// A build of the standard camera interface loaded as its callers load it
// (dlopen, lookup by name), and the virtual document camera the tests film:
// a picture red at the top and blue at the bottom.
#pragma once

#include <ck_test/test_env.h>
#include <ck_test/wait_for.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "vistrel.h"

namespace adapter_test {

struct VistrelCalls {
  int (*listDevices)() = nullptr;
  const char* (*deviceName)(int) = nullptr;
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
};

// Binds the fifteen functions; a failed assertion at the first missing.
inline void BindVistrel(const ck_test::Library& lib, VistrelCalls* c) {
  ASSERT_TRUE(lib.ok()) << lib.error();
#define ADAPTER_TEST_BIND(var, name)            \
  c->var = lib.Get<decltype(c->var)>(name);     \
  ASSERT_TRUE(c->var != nullptr) << name
  ADAPTER_TEST_BIND(listDevices, "ListDevices");
  ADAPTER_TEST_BIND(deviceName, "GetDeviceName");
  ADAPTER_TEST_BIND(formats, "GetSupportedFormats");
  ADAPTER_TEST_BIND(open, "OpenCamera");
  ADAPTER_TEST_BIND(close, "CloseCamera");
  ADAPTER_TEST_BIND(size, "GetSize");
  ADAPTER_TEST_BIND(width, "GetWidth");
  ADAPTER_TEST_BIND(height, "GetHeight");
  ADAPTER_TEST_BIND(preview, "GetPreviewImage");
  ADAPTER_TEST_BIND(colorMode, "SetColorMode");
  ADAPTER_TEST_BIND(rotate, "SetRotate");
  ADAPTER_TEST_BIND(deskew, "SetPicDeskew");
  ADAPTER_TEST_BIND(crop, "SetManualCropRect");
  ADAPTER_TEST_BIND(saveImage, "SaveImage");
  ADAPTER_TEST_BIND(saveToPdf, "SaveToPDF");
#undef ADAPTER_TEST_BIND
}

constexpr int kCameraWidth = 640, kCameraHeight = 480;

// Writes the picture and the camera description, names it in
// W32_VIRTUAL_CAMERAS and answers the description's path. The camera is a
// document camera of the camera library's list, named as the scanner
// control's camera type 3 expects.
inline std::string FilmRedOverBlue(const std::string& extraCameras = "") {
  std::string dir = ck_test::MakeTempDir("camera");
  cv::Mat picture(kCameraHeight, kCameraWidth, CV_8UC3, cv::Scalar(255, 0, 0));  // blue
  picture(cv::Rect(0, 0, kCameraWidth, kCameraHeight / 2)).setTo(cv::Scalar(0, 0, 255));  // red top
  cv::imwrite(dir + "/red_over_blue.png", picture);
  std::string ini = dir + "/cameras.ini";
  std::ofstream(ini) << "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Scanner\n"
                        "formats = YUY2 640x480, MJPG 640x480, YUY2 320x240\npictures = red_over_blue.png\n"
                     << extraCameras;
  setenv("W32_VIRTUAL_CAMERAS", ini.c_str(), 1);
  return ini;
}

// Blue-green-red of pixel (x, row) of a bottom-up 24-bit frame, as ints.
inline cv::Vec3i PixelAt(const unsigned char* frame, int width, int x, int row) {
  const unsigned char* p = frame + (static_cast<size_t>(row) * width + x) * 3;
  return {p[0], p[1], p[2]};
}

inline bool IsRed(const cv::Vec3i& bgr) { return bgr[2] > 150 && bgr[0] < 100; }
inline bool IsBlue(const cv::Vec3i& bgr) { return bgr[0] > 150 && bgr[2] < 100; }

// The page count pdfinfo reads; -1 when it cannot read the file.
inline int PdfPageCount(const std::string& path) {
  std::string command = "pdfinfo '" + path + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return -1;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    int pages = 0;
    if (std::sscanf(line, "Pages: %d", &pages) == 1) return pages;
  }
  return -1;
}

inline bool HavePdfInfo() { return std::system("command -v pdfinfo >/dev/null 2>&1") == 0; }

}  // namespace adapter_test
