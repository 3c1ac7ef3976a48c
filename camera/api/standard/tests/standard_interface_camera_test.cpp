// The standard camera interface end to end through libvistrel.so, as its
// callers load it, over a virtual document camera that films a page on a
// desk.
#include <ck_test/test_env.h>
#include <w32/text.h>
#include <w32/types.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "desk_photo.h"
#include "page_files.h"
#include "vistrel_library.h"

namespace {

// The desk photo, the virtual camera's first format and the checks below share these two numbers,
// so a change here must also go into the "1280x960" of the ini text.
constexpr int kWidth = 1280, kHeight = 960;

class StandardInterfaceCamera : public mvcam_test::VistrelLibraryTest {
 protected:
  // Describes the camera completely before any library call: the picture first, then the ini that
  // names it, then the variable that points to the ini. OpenAndWait relies on this when it expects
  // to list exactly one device.
  void SetUp() override {
    setenv("TMP", ck_test::MakeTempDir("tmp").c_str(), 1);
    std::string cameraDir = ck_test::MakeTempDir("camera");
    photo_ = mvcam_test::MakeDeskPhoto(cv::Size(kWidth, kHeight));
    ASSERT_TRUE(cv::imwrite(cameraDir + "/desk.png", photo_.frame));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the library can read it.
    std::ofstream(cameraDir + "/cameras.ini") << "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\n"
                                                 "formats = YUY2 1280x960, YUY2 640x480\npictures = desk.png\n";
    setenv("W32_VIRTUAL_CAMERAS", (cameraDir + "/cameras.ini").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(Bind());
  }
  // The base class closes the camera first, while the variable still names its description.
  void TearDown() override {
    VistrelLibraryTest::TearDown();
    unsetenv("W32_VIRTUAL_CAMERAS");
  }

  // Opens camera 0 at kWidth x kHeight and waits for its first frame.
  void OpenAndWait() {
    ASSERT_EQ(listDevices(), 1);
    // The first call passes no array and only gets the count; the second fills a list of that
    // length.
    int count = formats(0, nullptr);
    ASSERT_GT(count, 0);
    std::vector<FormatInfo> list(static_cast<size_t>(count));
    ASSERT_EQ(formats(0, list.data()), count);
    const FormatInfo* chosen = nullptr;
    for (const FormatInfo& f : list)
      if (f.width == kWidth && f.height == kHeight) chosen = &f;
    // The chosen pointer points into the list, which has to stay alive and unchanged until open
    // has been called.
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(open(0, chosen), 1);
    // The size is asked for after opening, because it follows the format chosen there.
    frame_.assign(static_cast<size_t>(size()), 0);
    bool got = false;
    // Frames arrive some time after opening, so preview is tried up to 200 times with 20 ms
    // pauses, about 4 seconds in all, before the test gives up.
    for (int i = 0; i < 200 && !got; ++i) {
      got = preview(frame_.data(), 0) == 1;
      if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(got);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Made anew for each test, since the framework constructs a fresh fixture every time; saved
  // files of one test cannot satisfy another.
  std::string dir_ = ck_test::MakeTempDir("out");
  mvcam_test::DeskPhoto photo_;
  std::vector<unsigned char> frame_;
};

TEST_F(StandardInterfaceCamera, PreviewIsBottomUpBgrOfGetSizeBytes) {
  OpenAndWait();
  EXPECT_EQ(width(), kWidth);
  EXPECT_EQ(height(), kHeight);
  // Three bytes a pixel and no row padding: 1280 * 960 * 3 = 3686400. The matrix below wraps the
  // buffer without copying and counts on the same layout.
  EXPECT_EQ(size(), kWidth * kHeight * 3);
  // The buffer read as a bottom-up picture is the filmed frame (YUY2 on
  // the way loses a little colour).
  cv::Mat shown(kHeight, kWidth, CV_8UC3, frame_.data());
  cv::Mat upright;
  cv::flip(shown, upright, 0);
  cv::Mat difference;
  cv::absdiff(upright, photo_.frame, difference);
  // Index 1 is the green channel; its mean difference must stay under 12 of 255 levels.
  EXPECT_LT(cv::mean(difference)[1], 12.0);
}

// Settings persist from step to step, so the order matters: the cropped files come first, then the
// whole black-and-white page, then the turned grey one.
TEST_F(StandardInterfaceCamera, SettingsAndSavedFiles) {
  OpenAndWait();
  EXPECT_EQ(colorMode(0), 1);
  EXPECT_EQ(rotate(45), 0);
  EXPECT_EQ(rotate(0), 1);
  // The arguments are left, top, width and height: the files come out 400 x 300, where corner
  // coordinates would have given 300 x 250.
  EXPECT_EQ(crop(100, 50, 400, 300), 1);
  for (const char* name : {"page.bmp", "page.jpg", "page.png", "page.tif"})
    ASSERT_EQ(saveImage(Path(name).c_str()), 1) << name;
  EXPECT_EQ(cv::imread(Path("page.bmp")).size(), cv::Size(400, 300));
  EXPECT_EQ(cv::imread(Path("page.png")).size(), cv::Size(400, 300));
  EXPECT_EQ(cv::imread(Path("page.jpg")).size(), cv::Size(400, 300));
  std::vector<mvcam_test::TiffPage> tiff = mvcam_test::ReadTiff(Path("page.tif"));
  ASSERT_EQ(tiff.size(), 1u);
  EXPECT_EQ(tiff[0].width, 400);
  EXPECT_EQ(colorMode(2), 1);
  // An empty rectangle lifts the crop; the PDF check at the end finds bw.tif at the full 1280
  // width.
  EXPECT_EQ(crop(0, 0, 0, 0), 1);
  ASSERT_EQ(saveImage(Path("bw.tif").c_str()), 1);
  tiff = mvcam_test::ReadTiff(Path("bw.tif"));
  ASSERT_EQ(tiff.size(), 1u);
  EXPECT_EQ(tiff[0].bitsPerSample, 1);
  EXPECT_EQ(colorMode(1), 1);
  EXPECT_EQ(rotate(90), 1);
  // The display turns the frames that arrive after the call.
  cv::Mat turned;
  // Saves again until a turned frame shows up, recognised by its width of 960 instead of 1280. It
  // gives up after 100 tries, about 2 seconds of pauses.
  for (int i = 0; i < 100 && turned.cols != kHeight; ++i) {
    ASSERT_EQ(saveImage(Path("turned.png").c_str()), 1);
    // Read unchanged, because the default mode would turn the grey picture into three channels and
    // defeat the channel check.
    turned = cv::imread(Path("turned.png"), cv::IMREAD_UNCHANGED);
    if (turned.cols != kHeight) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(turned.size(), cv::Size(kHeight, kWidth));
  EXPECT_EQ(turned.channels(), 1);

  // Returns instead of skipping, so that the checks already made above still count as a pass.
  if (!mvcam_test::HavePopplerTools()) return;
  char files[2][260] = {};
  std::snprintf(files[0], 260, "%s", Path("page.jpg").c_str());
  std::snprintf(files[1], 260, "%s", Path("bw.tif").c_str());
  ASSERT_EQ(saveToPdf(Path("pages.pdf").c_str(), 2, files), 1);
  std::vector<mvcam_test::PdfPage> pages = mvcam_test::ReadPdf(Path("pages.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  // One pixel becomes one point, so the page widths repeat the pixel widths of the crop and of the
  // whole frame.
  EXPECT_EQ(pages[0].widthPoints, 400);
  EXPECT_EQ(pages[1].widthPoints, kWidth);
}

TEST_F(StandardInterfaceCamera, DevicePropertiesReachTheCamera) {
  OpenAndWait();
  // Exported under its C++ name, whose ending "iii" stands for the three int parameters.
  auto setDevice = lib_.Get<int (*)(int, int, int)>("_Z19M_SetDevicePropertyiii");
  auto lastError = lib_.Get<int (*)(wchar_t*, int*)>("M_GetLastError");
  ASSERT_TRUE(setDevice && lastError);
  wchar_t text[512];
  int code = 0;
  EXPECT_EQ(setDevice(0, 100, 20), 1);    // brightness
  EXPECT_EQ(setDevice(0, 100, 1000), 1);  // moved onto the camera's range
  EXPECT_EQ(setDevice(0, 106, 1), 0);     // a control this camera does not have
  lastError(text, &code);
  EXPECT_EQ(code, 2501);
  EXPECT_EQ(setDevice(0, 206, 100), 1);   // focus
  // Unlike property 100, this one refuses a value that is too large, with a code different from
  // that of a missing control.
  EXPECT_EQ(setDevice(0, 203, 100000), 0);
  lastError(text, &code);
  EXPECT_EQ(code, 2502);
  EXPECT_EQ(setDevice(0, 1, 1), 1);       // mouse-wheel zoom of the preview
  EXPECT_EQ(setDevice(0, 2, 1), 1);       // one zoom step
  EXPECT_EQ(setDevice(0, 1, 0), 1);
}

TEST_F(StandardInterfaceCamera, CloseThenWidthIsZero) {
  OpenAndWait();
  EXPECT_EQ(close(), 1);
  EXPECT_EQ(width(), 0);
  // The buffer still has its full size from the open camera, so it is the closing that makes
  // preview refuse.
  EXPECT_EQ(preview(frame_.data(), 0), 0);
}

}  // namespace
