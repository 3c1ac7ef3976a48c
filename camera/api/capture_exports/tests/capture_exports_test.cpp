// The capture, multi-page and merge exports through the built library, as
// a caller loads them. No camera starts in this build, so captures answer
// for stopped slots; the file exports need no camera.
#include <ck_test/standard_error.h>
#include <ck_test/test_env.h>
#include <w32/imaging.h>
#include <w32/types.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>


#include "../../preview/tests/camera_library.h"
#include "page_files.h"
#include "../../../imaging/files/tests/jpeg_bomb.h"

namespace {

using mvcam_test::Wide;

// Looks the three exports up in the loaded library by name and calls them through plain function
// pointers, each test starting with an initialised session and its own paths under `dir_`.
class CaptureExports : public mvcam_test::CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    // A fatal failure in the base SetUp leaves just that function, so it has to be asked for here
    // before `lib_` is used.
    if (HasFatalFailure()) return;
    capture = lib_.Get<int (*)(int, const wchar_t*)>("M_CaptureImage");
    multiPage = lib_.Get<int (*)(const wchar_t*, int, int)>("M_MakeMultiPageFile");
    // This export carries its C++ mangled name, which encodes three const wchar_t pointers and an
    // int; the other two are found by their plain names.
    merge = lib_.Get<int (*)(const wchar_t*, const wchar_t*, const wchar_t*, int)>("_Z14M_Merge2ImagesPKwS0_S0_i");
    // A null pointer here would crash the first call, so the missing export is reported first.
    ASSERT_TRUE(init_ && release_ && lastError_ && capture && multiPage && merge);
    // The streamer scan finds a network camera for slot 0, so the library
    // initialises and its log runs; no camera of this build can start.
    ScriptStreamer();
    ASSERT_EQ(init_(), 1);
  }
  // The environment belongs to the process, so the variable is removed lest it carry over into the
  // next test.
  void TearDown() override {
    CameraLibraryTest::TearDown();
    unsetenv("PQN_WMP_SCRIPT");
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::wstring W(const std::string& name) const { return Wide(Path(name)); }

  // gtest builds a new fixture for each test, so MakeTempDir runs again for each.
  std::string dir_ = ck_test::MakeTempDir("files");
  int (*capture)(int, const wchar_t*) = nullptr;
  int (*multiPage)(const wchar_t*, int, int) = nullptr;
  int (*merge)(const wchar_t*, const wchar_t*, const wchar_t*, int) = nullptr;
};

// After release_ there is no session, so usable paths give -3. A null path still gives -4, because
// the exports check their paths before they look for the session.
TEST_F(CaptureExports, EveryExportNeedsTheSessionAndItsPaths) {
  release_();
  EXPECT_EQ(capture(0, W("a.jpg").c_str()), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  EXPECT_EQ(multiPage(W("a.jpg").c_str(), 0, 0), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  EXPECT_EQ(merge(W("a.jpg").c_str(), W("b.jpg").c_str(), W("c.jpg").c_str(), 0), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  // Action 2 empties the list and needs no file, but a null path is refused all the same.
  EXPECT_EQ(multiPage(nullptr, 0, 2), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  EXPECT_EQ(merge(W("a.jpg").c_str(), nullptr, W("c.jpg").c_str(), 0), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  EXPECT_EQ(capture(0, nullptr), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
}

TEST_F(CaptureExports, PathsWithCharactersThatAreNoUnicodeAreRefused) {
  // A lone surrogate, and a value beyond U+10FFFF, in each path argument.
  for (const wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000)}) {
    // The bad character sits in the middle of an otherwise usable path. The value 0x110000 fits
    // one character because wchar_t has 32 bits here.
    const std::wstring path = W("page") + bad + L".jpg";
    EXPECT_EQ(capture(0, path.c_str()), 0);
    EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
    EXPECT_EQ(multiPage(path.c_str(), 0, 0), 0);
    EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
    // The two inputs were never written; the bad output path is refused before any file is opened,
    // else the answer would be about the missing inputs.
    EXPECT_EQ(merge(W("a.jpg").c_str(), W("b.jpg").c_str(), path.c_str(), 0), 0);
    EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  }
}

// Devices 0 to 2 are slots and device 3 is slot 0's composed picture, so these four give -2 for a
// slot that is not started. Devices 4 and -1 lie outside the range and give -1.
TEST_F(CaptureExports, CapturesOfStoppedSlotsAndBadDevices) {
  const struct {
    int device;
    const wchar_t* error;
  } cases[] = {
      {0, L"采集图像失败(Error-2)|-2"}, {1, L"采集图像失败(Error-2)|-2"}, {2, L"采集图像失败(Error-2)|-2"},
      {3, L"采集图像失败(Error-2)|-2"}, {4, L"采集图像失败(Error-1)|-1"}, {-1, L"采集图像失败(Error-1)|-1"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(capture(c.device, W("page.jpg").c_str()), 0) << c.device;
    EXPECT_EQ(LastError(), c.error) << c.device;
  }
  // A refused capture must not leave a file behind.
  EXPECT_FALSE(mvcam_test::FileExists(Path("page.jpg")));
}

// Builds the list out of order, writes it in two formats, then goes through the codes of the
// failing calls. The pages differ in size so that their order shows in the files.
TEST_F(CaptureExports, MultiPageListWritesTiffAndPdf) {
  ASSERT_TRUE(cv::imwrite(Path("one.jpg"), mvcam_test::ColourPage(640, 480, "One")));
  ASSERT_TRUE(cv::imwrite(Path("two.png"), mvcam_test::ColourPage(300, 420, "Two")));
  EXPECT_EQ(multiPage(W("two.png").c_str(), 0, 0), 1);
  // The text "NULL" is accepted and adds no page, whatever the index: three adds answer 1, and the
  // file below has two pages.
  EXPECT_EQ(multiPage(L"NULL", 9, 0), 1);
  EXPECT_EQ(multiPage(W("one.jpg").c_str(), -1, 0), 1);  // first
  ASSERT_EQ(multiPage(W("book.tif").c_str(), 0, 3), 1);
  std::vector<mvcam_test::TiffPage> tiff = mvcam_test::ReadTiff(Path("book.tif"));
  ASSERT_EQ(tiff.size(), 2u);
  // "one.jpg" was added last, but index -1 put it in front, so its width of 640 comes first.
  EXPECT_EQ(tiff[0].width, 640);
  EXPECT_EQ(tiff[1].width, 300);
  // The PDF is read back with outside tools, so this part runs just where they are installed.
  if (mvcam_test::HavePopplerTools()) {
    ASSERT_EQ(multiPage(W("book.pdf").c_str(), 0, 3), 1);  // writing left the list as it was
    std::vector<mvcam_test::PdfPage> pdf = mvcam_test::ReadPdf(Path("book.pdf"));
    ASSERT_EQ(pdf.size(), 2u);
    // One pixel becomes one point: 640 pixels wide gives 640 points, 420 high gives 420.
    EXPECT_EQ(pdf[0].widthPoints, 640);
    EXPECT_EQ(pdf[1].heightPoints, 420);
  }
  // The list still has pages here, so 1600 comes from the extension and not from an empty list.
  EXPECT_EQ(multiPage(W("book.doc").c_str(), 0, 3), 0);
  EXPECT_EQ(LastError(), L"执行多页文件流程失败(Error1600)|1600");
  // Action 4 is unknown and gives 1601, though path and list would do for writing.
  EXPECT_EQ(multiPage(W("book.pdf").c_str(), 0, 4), 0);
  EXPECT_EQ(LastError(), L"执行多页文件流程失败(Error1601)|1601");
  // The path just has to pass the check; emptying does not use it.
  EXPECT_EQ(multiPage(L"anything", 0, 2), 1);
  // With the list empty, a good extension and action still give 1602.
  EXPECT_EQ(multiPage(W("empty.tif").c_str(), 0, 3), 0);
  EXPECT_EQ(LastError(), L"执行多页文件流程失败(Error1602)|1602");

  release_();
  std::wstring log = Log();
  EXPECT_NE(log.find(L"M_MakeMultiPageFile：准备对 " + W("book.tif") + L"执行多页文件流程(0, 3)"), std::wstring::npos)
      << log;
  EXPECT_NE(log.find(L"M_MakeMultiPageFile：执行多页文件流程成功"), std::wstring::npos);
}

// A few hundred bytes declaring 30000 x 30000 pixels fail the TIFF at
// once; a damaged JPEG still makes its page. Neither says a word on the
// caller's standard error.
TEST_F(CaptureExports, HostileJpegPagesFailQuicklyAndQuietly) {
  // Adding this file later succeeds; the declared size matters when the TIFF is written.
  std::ofstream(Path("bomb.jpg"), std::ios::binary) << mvcamtest::JpegDeclaringText(30000, 30000);
  ASSERT_TRUE(cv::imwrite(Path("page.jpg"), mvcam_test::ColourPage(64, 48, "1")));
  std::ifstream in(Path("page.jpg"), std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Cutting the last 60 bytes takes the end marker and some picture data away but leaves the
  // header, so the size can still be read.
  std::ofstream(Path("damaged.jpg"), std::ios::binary) << whole.substr(0, whole.size() - 60);

  // Both adding and writing run inside the capture, so a message from either would show in `said`.
  std::string said = ck_test::StandardErrorOf(Path("stderr.txt"), [&] {
    EXPECT_EQ(multiPage(W("bomb.jpg").c_str(), 0, 0), 1);
    EXPECT_EQ(multiPage(W("bomb.tif").c_str(), 0, 3), 0);
    // Without this the oversized page would stay in the list and fail the second TIFF too.
    EXPECT_EQ(multiPage(L"anything", 0, 2), 1);  // the list emptied
    EXPECT_EQ(multiPage(W("damaged.jpg").c_str(), 0, 0), 1);
    EXPECT_EQ(multiPage(W("damaged.tif").c_str(), 0, 3), 1) << LastError();
  });
  EXPECT_EQ(said, "");
  // The damaged page is kept as a page, not dropped from the file.
  EXPECT_EQ(mvcam_test::ReadTiff(Path("damaged.tif")).size(), 1u);
}

// The list belongs to the session, so a release and a new init_ start with an empty one.
TEST_F(CaptureExports, ListLivesAndDiesWithTheSession) {
  ASSERT_TRUE(cv::imwrite(Path("one.jpg"), mvcam_test::ColourPage(64, 48, "1")));
  EXPECT_EQ(multiPage(W("one.jpg").c_str(), 0, 0), 1);
  release_();
  // The result needs no check of its own: without a session the next call would set -3, not the
  // 1602 expected below.
  init_();
  EXPECT_EQ(multiPage(W("after.tif").c_str(), 0, 3), 0);
  EXPECT_EQ(LastError(), L"执行多页文件流程失败(Error1602)|1602");
}

// Layout 0 sets the images side by side: 640 + 320 = 960 wide and as high as the taller one, 480.
// The BMP and PNG files are lossless, so colours can be compared exactly.
TEST_F(CaptureExports, MergeThroughTheExport) {
  ASSERT_TRUE(cv::imwrite(Path("a.bmp"), cv::Mat(480, 640, CV_8UC3, cv::Scalar(10, 20, 30))));
  ASSERT_TRUE(cv::imwrite(Path("b.bmp"), cv::Mat(240, 320, CV_8UC3, cv::Scalar(200, 100, 50))));
  ASSERT_EQ(merge(W("a.bmp").c_str(), W("b.bmp").c_str(), W("ab.png").c_str(), 0), 1);
  cv::Mat merged = cv::imread(Path("ab.png"));
  ASSERT_EQ(merged.size(), cv::Size(960, 480));
  // at() takes the row first. Column 700 lies in the second image, which starts at 640; row 100 is
  // inside its 240 rows and row 300 is below them, where the fill is white.
  EXPECT_EQ(merged.at<cv::Vec3b>(100, 700), cv::Vec3b(200, 100, 50));
  EXPECT_EQ(merged.at<cv::Vec3b>(300, 700), cv::Vec3b(255, 255, 255));
  // Both inputs are good here, so 1601 is for the layout 2.
  EXPECT_EQ(merge(W("a.bmp").c_str(), W("b.bmp").c_str(), W("ab.png").c_str(), 2), 0);
  EXPECT_EQ(LastError(), L"合并图片失败(Error1601)|1601");
  // Layout 1 is accepted, so -6 is for the input that does not exist.
  EXPECT_EQ(merge(W("a.bmp").c_str(), W("missing.bmp").c_str(), W("ab.png").c_str(), 1), 0);
  EXPECT_EQ(LastError(), L"合并图片失败(Error-6)|-6");
  release_();
  std::wstring log = Log();
  EXPECT_NE(log.find(L"M_Merge2Images：准备将 " + W("a.bmp") + L"和 " + W("b.bmp") + L"合并为 " + W("ab.png") +
                     L", 合并类型为0"),
            std::wstring::npos)
      << log;
  EXPECT_NE(log.find(L"M_Merge2Images：合并图片成功"), std::wstring::npos);
}

}  // namespace
