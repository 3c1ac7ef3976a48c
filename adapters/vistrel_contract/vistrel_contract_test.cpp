// What every build of the standard camera interface promises its callers,
// each build loaded by dlopen and filming the same virtual camera. What
// differs between builds is tested beside each of them.
#include <ck_test/test_env.h>
#include <ck_test/wait_for.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "vistrel_calls.h"

namespace {

using adapter_test::kCameraHeight;
using adapter_test::kCameraWidth;

struct Build {
  const char* name;
  const char* file;  // below build/bin
};
// Found by gtest through argument lookup, so a failing case prints the library's file and not the
// raw bytes of the struct.
void PrintTo(const Build& build, std::ostream* os) { *os << build.file; }

class StandardCameraContract : public ::testing::TestWithParam<Build> {
 protected:
  // The environment is set before the library is loaded, so code that runs during loading already
  // sees the scratch folder and the virtual camera.
  void SetUp() override {
    setenv("TMP", ck_test::MakeTempDir("tmp").c_str(), 1);
    adapter_test::FilmRedOverBlue();
    lib_ = std::make_unique<ck_test::Library>(ck_test::BinDir() + "/" + GetParam().file);
    ASSERT_NO_FATAL_FAILURE(adapter_test::BindVistrel(*lib_, &c_));
  }
  void TearDown() override {
    // gtest runs TearDown even after SetUp has failed, hence the test for null. The close must
    // come before the reset, because the pointers in c_ lead into the library. After
    // NothingToFetchAfterClose this is a second close.
    if (c_.close) c_.close();
    lib_.reset();
    unsetenv("W32_VIRTUAL_CAMERAS");
  }

  // The listed record of the camera's 640 x 480 size.
  FormatInfo ListedFormat() {
    FormatInfo chosen{};
    EXPECT_GE(c_.listDevices(), 1);
    // Two calls are needed: a null list asks for the count alone, then the same call fills a
    // vector of that length and must give the same count again.
    int count = c_.formats(0, nullptr);
    EXPECT_GT(count, 0);
    if (count <= 0) return chosen;
    std::vector<FormatInfo> list(static_cast<size_t>(count));
    EXPECT_EQ(c_.formats(0, list.data()), count);
    // The first match wins: once chosen.width is 640, the test for zero shuts out later records of
    // the same size. With no match, chosen stays all zero.
    for (const FormatInfo& f : list)
      if (f.width == kCameraWidth && f.height == kCameraHeight && chosen.width == 0) chosen = f;
    EXPECT_EQ(chosen.width, kCameraWidth) << "no 640 x 480 record";
    return chosen;
  }

  // Opens camera 0 at 640 x 480 and waits for a frame.
  void OpenAndFetch() {
    FormatInfo format = ListedFormat();
    ASSERT_EQ(c_.open(0, &format), 1);
    // A positive size is the sign that a frame has arrived, and the buffer can only be sized after
    // it. The fetch is then repeated until it answers 1, as a single try could come at a moment
    // with nothing to hand out.
    ASSERT_TRUE(ck_test::WaitFor([&] { return c_.size() > 0; }, 10000));
    frame_.assign(static_cast<size_t>(c_.size()), 0);
    ASSERT_TRUE(ck_test::WaitFor([&] { return c_.preview(frame_.data(), 0) == 1; }, 10000));
  }

  std::string Out(const std::string& name) const { return out_ + "/" + name; }

  std::unique_ptr<ck_test::Library> lib_;
  adapter_test::VistrelCalls c_;
  std::vector<unsigned char> frame_;
  std::string out_ = ck_test::MakeTempDir("out");
};

// The layout is shared with callers in binary form: width at byte 16 and height at byte 20, four
// bytes each, end at 24. Reordering or widening a field would break callers already built.
TEST_P(StandardCameraContract, FormatRecordIs24Bytes) {
  EXPECT_EQ(sizeof(FormatInfo), 24u);
  EXPECT_EQ(offsetof(FormatInfo, width), 16u);
  EXPECT_EQ(offsetof(FormatInfo, height), 20u);
}

TEST_P(StandardCameraContract, ListsTheDeviceAndItsFormats) {
  FormatInfo format = ListedFormat();
  EXPECT_NE(c_.deviceName(0), nullptr);
  EXPECT_GT(std::strlen(format.name), 0u);
  // A length below the array's size proves that the terminator lies inside the name field.
  EXPECT_LT(std::strlen(format.name), sizeof format.name);
}

TEST_P(StandardCameraContract, PreviewIsBottomUpFrameOfGetSizeBytes) {
  ASSERT_NO_FATAL_FAILURE(OpenAndFetch());
  ASSERT_EQ(c_.width(), kCameraWidth);
  ASSERT_EQ(c_.height(), kCameraHeight);
  EXPECT_EQ(c_.size(), kCameraWidth * kCameraHeight * 3);
  // Rows run from the bottom: blue rows first, red rows last.
  EXPECT_TRUE(adapter_test::IsBlue(adapter_test::PixelAt(frame_.data(), kCameraWidth, kCameraWidth / 2, 10)));
  // Buffer row 470 of 480 lies near the top of the picture, because row 0 is its bottom line; row
  // 10 above lies near the bottom.
  EXPECT_TRUE(adapter_test::IsRed(
      adapter_test::PixelAt(frame_.data(), kCameraWidth, kCameraWidth / 2, kCameraHeight - 10)));
}

TEST_P(StandardCameraContract, RotationBy90ExchangesWidthAndHeight) {
  ASSERT_NO_FATAL_FAILURE(OpenAndFetch());
  c_.rotate(90);
  // The open camera may need a new frame before the sizes change, so both are polled together. The
  // byte count cannot show the turn: 640 x 480 x 3 and 480 x 640 x 3 are both 921600.
  bool turned = ck_test::WaitFor([&] { return c_.width() == kCameraHeight && c_.height() == kCameraWidth; }, 10000);
  ASSERT_TRUE(turned) << c_.width() << " x " << c_.height();
  EXPECT_EQ(c_.size(), kCameraWidth * kCameraHeight * 3);
}

TEST_P(StandardCameraContract, SavesAJpegThatDecodes) {
  ASSERT_NO_FATAL_FAILURE(OpenAndFetch());
  ASSERT_EQ(c_.saveImage(Out("page.jpg").c_str()), 1);
  cv::Mat page = cv::imread(Out("page.jpg"));
  ASSERT_FALSE(page.empty());
  EXPECT_GT(page.cols, 0);
  EXPECT_GT(page.rows, 0);
}

TEST_P(StandardCameraContract, SavesTwoPagesToOnePdf) {
  if (!adapter_test::HavePdfInfo()) GTEST_SKIP() << "pdfinfo is not installed";
  ASSERT_NO_FATAL_FAILURE(OpenAndFetch());
  // saveToPdf takes one block of fixed-width slots, not an array of pointers: files[1] starts
  // VISTREL_PATH_SLOT bytes after files[0].
  char files[2][VISTREL_PATH_SLOT] = {};
  for (int i = 0; i < 2; ++i) {
    std::string path = Out("page" + std::to_string(i) + ".jpg");
    ASSERT_EQ(c_.saveImage(path.c_str()), 1);
    std::strcpy(files[i], path.c_str());
  }
  ASSERT_EQ(c_.saveToPdf(Out("pages.pdf").c_str(), 2, files), 1);
  EXPECT_EQ(adapter_test::PdfPageCount(Out("pages.pdf")), 2);
}

TEST_P(StandardCameraContract, NothingToFetchAfterClose) {
  ASSERT_NO_FATAL_FAILURE(OpenAndFetch());
  c_.close();
  // frame_ is still large enough for a whole frame, so the 0 from preview comes from the closed
  // camera and not from the buffer.
  EXPECT_EQ(c_.size(), 0);
  EXPECT_EQ(c_.preview(frame_.data(), 0), 0);
}

// gtest allows only letters, digits and underscores in these suffixes, so the name is used; the
// file holds dots and slashes. Names must also be unique.
INSTANTIATE_TEST_SUITE_P(Builds, StandardCameraContract,
                         ::testing::Values(Build{"CameraLibrary", "libvistrel.so"},
                                           Build{"CaptureLibrary", "camera3/libvistrel.so"},
                                           Build{"DeviceLibrary", "camera4/libvistrel.so"}),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
