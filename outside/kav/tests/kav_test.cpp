// The kav stand-in's own answers beyond the standard camera interface:
// the ordinal table, the version, saved files cut and coloured, codes read.
#include "kav.h"

#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <ck_test/wait_for.h>
#include <w32/module.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <cstring>
#include <string>

namespace {

// Loads the library before each test and frees it afterwards, so entries are looked up at run time
// as a host would do it.
class KavStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA((ck_test::BinDir() + "/camera4/libkav.so").c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }
  // Nothing checks the cast, so the type given must match the declaration in kav.h.
  template <class Fn>
  Fn* Entry(const char* name) {
    return reinterpret_cast<Fn*>(GetProcAddress(module_, name));
  }

  HMODULE module_ = nullptr;
  std::string out_ = ck_test::MakeTempDir("out");
};

TEST_F(KavStandIn, CropRectangleIsFoundByOrdinal30) {
  // MAKEINTRESOURCEA puts the number in the pointer itself, so this looks up ordinal 30 and not a
  // name.
  FARPROC byOrdinal = GetProcAddress(module_, MAKEINTRESOURCEA(30));
  ASSERT_NE(byOrdinal, nullptr);
  EXPECT_EQ(byOrdinal, GetProcAddress(module_, "kavSetCropRect"));
  EXPECT_STREQ(Entry<const char*()>("kavSDKVersion")(), "2.0.1.0, kav stand-in");
}

TEST_F(KavStandIn, SavedFilesAreColouredAndCut) {
  ck_test::VirtualCameraFile cameras("[camera]\nname = Desk\nformats = RGB24 320x240\n");
  ASSERT_EQ(Entry<int()>("kavListDevices")(), 1);
  // A null format selects the camera's first one, here 320x240.
  ASSERT_EQ(Entry<int(int, const FormatInfo*)>("kavOpenDevice")(0, nullptr), 1);
  Entry<int(int, int)>("kavSetColorMode")(0, 1);
  // Lies wholly inside the 320x240 picture, so the saved size must be exactly 100x50.
  Entry<int(int, int, int, int, int)>("kavSetCropRect")(0, 10, 20, 100, 50);
  // No frame is awaited first, because kavSaveImage waits for one itself.
  ASSERT_EQ(Entry<int(int, const char*, int)>("kavSaveImage")(0, (out_ + "/a.bmp").c_str(), 0), 1);
  cv::Mat saved = cv::imread(out_ + "/a.bmp");
  ASSERT_EQ(saved.size(), cv::Size(100, 50));
  cv::Mat channels[3];
  cv::split(saved, channels);
  // In a grey picture blue equals red at each pixel, so their largest difference is 0.
  EXPECT_EQ(cv::norm(channels[0], channels[2], cv::NORM_INF), 0);  // grey
  // The extension picks the file type, and .png is not one kavSaveImage writes.
  EXPECT_EQ(Entry<int(int, const char*, int)>("kavSaveImage")(0, (out_ + "/a.png").c_str(), 0), 0);
  EXPECT_EQ(Entry<int(const char*, int, const char(*)[VISTREL_PATH_SLOT])>("kavSaveToPDF")(
                (out_ + "/none.pdf").c_str(), 0, nullptr),
            0);
  Entry<int(int)>("kavCloseDevice")(0);
}

TEST_F(KavStandIn, ReadsTheCodeOfAPicture) {
  cv::QRCodeEncoder::Params params;
  cv::Ptr<cv::QRCodeEncoder> encoder = cv::QRCodeEncoder::create(params);
  cv::Mat code;
  encoder->encode("HELLO-KAV", code);
  // Enlarges each pixel to 8x8. Nearest-neighbour keeps the edges sharp, and the white margin of
  // 40 pixels, five modules wide, sets the code off from the picture's edge.
  cv::resize(code, code, {}, 8, 8, cv::INTER_NEAREST);
  cv::copyMakeBorder(code, code, 40, 40, 40, 40, cv::BORDER_CONSTANT, cv::Scalar(255));
  ASSERT_TRUE(cv::imwrite(out_ + "/code.png", code));
  char text[2048] = {};
  auto scan = Entry<int(const char*, char*)>("kavQRScan");
  EXPECT_EQ(scan((out_ + "/code.png").c_str(), text), 1);
  EXPECT_STREQ(text, "HELLO-KAV");
  // A readable picture without a code must give 0, the same answer as a failed read.
  cv::imwrite(out_ + "/blank.png", cv::Mat(100, 100, CV_8UC1, cv::Scalar(255)));
  EXPECT_EQ(scan((out_ + "/blank.png").c_str(), text), 0);
}

}  // namespace
