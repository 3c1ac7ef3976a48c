// The standard camera interface as its callers load it: libvistrel.so,
// functions bound by name. No camera starts here (the only one is a
// streamer that refuses the connection), so this covers what needs none: names, the deskew switch, closing, the PDF of files and
// the refusals; the started camera is covered in-process over scripted
// cameras (scripted_export_test.cpp).
#include <ck_test/test_env.h>
#include <w32/text.h>
#include <w32/types.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../preview/tests/camera_library.h"
#include "page_files.h"
#include "vistrel_library.h"

namespace {

class StandardInterface : public mvcam_test::VistrelLibraryTest {
 protected:
  void SetUp() override {
    tmp_ = ck_test::MakeTempDir("tmp");
    setenv("TMP", tmp_.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(Bind());
    // The streamer scan finds a network camera for slot 0, so the library
    // initialises and its log runs; the streamer refuses every connection,
    // so it never starts.
    mvcam_test::WriteStreamerScript(tmp_, "device=192.168.1.20\nconnect_error=7\n");
  }
  void TearDown() override {
    VistrelLibraryTest::TearDown();
    unsetenv("PQN_WMP_SCRIPT");
  }

  // Read after CloseCamera, which stops the log.
  std::wstring Log() const { return mvcam_test::LibraryLogText(tmp_); }
  int LastErrorCode() {
    wchar_t text[512];
    int code = 0;
    getLastError(text, &code);
    return code;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string tmp_, dir_ = ck_test::MakeTempDir("files");
};

TEST_F(StandardInterface, DeviceNamesInTheAnsiCodePage) {
  EXPECT_EQ(w32::MultiByteToWide(deviceName(0), 936), L"文档设备");
  EXPECT_EQ(std::strlen(deviceName(0)), 8u);
  EXPECT_EQ(w32::MultiByteToWide(deviceName(1), 936), L"人像设备");
  EXPECT_EQ(w32::MultiByteToWide(deviceName(5), 936), L"未知设备");
  EXPECT_EQ(w32::MultiByteToWide(deviceName(-1), 936), L"未知设备");
  EXPECT_EQ(w32::MultiByteToWide(deviceNameEx(1), 936), L"人像设备");
}

TEST_F(StandardInterface, WithoutFrameSources) {
  EXPECT_EQ(listDevices(), 1);
  EXPECT_EQ(open(0, nullptr), 0);
  FormatInfo format{"MJPG", 640, 480};
  EXPECT_EQ(open(1, &format), 0);
  EXPECT_EQ(width(), 0);
  EXPECT_EQ(size(), 0);
  std::vector<unsigned char> buffer(16, 0xAB);
  EXPECT_EQ(preview(buffer.data(), 0), 0);
  EXPECT_EQ(LastErrorCode(), 902);  // the current slot does not run
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(saveImage(Path("page.jpg").c_str()), 0);
  EXPECT_FALSE(mvcam_test::FileExists(Path("page.jpg")));
  EXPECT_EQ(deskew(1), 0);
  EXPECT_EQ(colorMode(4), 0);
  close();  // the log's lines are all written when it stops
  std::wstring log = Log();
  EXPECT_NE(log.find(L"SetPicDeskew：准备设置切边 1"), std::wstring::npos) << log;
  EXPECT_NE(log.find(L"SetPicDeskew：切边方式非法"), std::wstring::npos);
  EXPECT_NE(log.find(L"SetColorMode：设置颜色模式失败"), std::wstring::npos);
}

TEST_F(StandardInterface, CloseThenWidthIsZero) {
  listDevices();
  EXPECT_EQ(close(), 1);
  EXPECT_EQ(width(), 0);
  EXPECT_EQ(height(), 0);
  EXPECT_EQ(size(), 0);
  EXPECT_EQ(rotate(90), 0);
  EXPECT_EQ(LastErrorCode(), -3);
  EXPECT_EQ(close(), 1);
}

TEST_F(StandardInterface, PdfOfTwoFilesLeavesTheListEmpty) {
  if (!mvcam_test::HavePopplerTools()) GTEST_SKIP() << "poppler-utils not installed";
  listDevices();
  ASSERT_TRUE(cv::imwrite(Path("one.jpg"), mvcam_test::ColourPage(640, 480, "One")));
  ASSERT_TRUE(cv::imwrite(Path("two.png"), mvcam_test::ColourPage(320, 400, "Two")));
  char files[2][260] = {};
  std::snprintf(files[0], 260, "%s", Path("one.jpg").c_str());
  std::snprintf(files[1], 260, "%s", Path("two.png").c_str());
  std::string pdf = Path("pages.pdf");
  ASSERT_EQ(saveToPdf(pdf.c_str(), 2, files), 1);
  std::vector<mvcam_test::PdfPage> pages = mvcam_test::ReadPdf(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].widthPoints, 640);
  EXPECT_EQ(pages[1].widthPoints, 320);
  EXPECT_EQ(multiPage(mvcam_test::Wide(Path("rest.tif")).c_str(), 0, 3), 0);
  EXPECT_EQ(LastErrorCode(), 1602);
}

TEST_F(StandardInterface, PdfRefusals) {
  listDevices();
  char files[1][260] = {};
  std::snprintf(files[0], 260, "%s", Path("missing.jpg").c_str());
  EXPECT_EQ(saveToPdf(Path("a.pdf").c_str(), -1, files), 0);
  EXPECT_EQ(saveToPdf(nullptr, 1, files), 0);
  EXPECT_EQ(saveToPdf(Path("a.pdf").c_str(), 1, nullptr), 0);
  EXPECT_EQ(saveToPdf(Path("a.pdf").c_str(), 1, files), 0);  // the file cannot be read
  EXPECT_FALSE(mvcam_test::FileExists(Path("a.pdf")));
  // Without a session nothing can be listed.
  close();
  ASSERT_TRUE(cv::imwrite(Path("one.jpg"), mvcam_test::ColourPage(64, 48, "1")));
  std::snprintf(files[0], 260, "%s", Path("one.jpg").c_str());
  EXPECT_EQ(saveToPdf(Path("b.pdf").c_str(), 1, files), 0);
}

TEST_F(StandardInterface, PathsThatAreNoUtf8AreRefused) {
  listDevices();
  ASSERT_TRUE(cv::imwrite(Path("one.jpg"), mvcam_test::ColourPage(64, 48, "1")));
  const std::string bad = Path("\xFF\xFEpage.pdf");
  char files[1][260] = {};
  std::snprintf(files[0], 260, "%s", Path("one.jpg").c_str());
  EXPECT_EQ(saveToPdf(bad.c_str(), 1, files), 0);
  wchar_t text[512];
  int code = 0;
  getLastError(text, &code);
  EXPECT_EQ(code, -4);
  std::snprintf(files[0], 260, "%s", Path("\xC3(one.jpg").c_str());
  EXPECT_EQ(saveToPdf(Path("a.pdf").c_str(), 1, files), 0);
  EXPECT_EQ(saveImage(Path("\xED\xA0\x80.jpg").c_str()), 0);  // an encoded surrogate
  getLastError(text, &code);
  EXPECT_EQ(code, -4);
  // Nothing was written under any name, and the list was left empty.
  size_t others = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) others += e.path().filename() != "one.jpg";
  EXPECT_EQ(others, 0u);
}

TEST_F(StandardInterface, PathSlotsAreReadToTheirFullWidthOnly) {
  if (!mvcam_test::HavePopplerTools()) GTEST_SKIP() << "poppler-utils not installed";
  listDevices();
  // A path of exactly 260 bytes fills its slot without a terminator; the
  // next slot follows at once.
  std::string folder = dir_ + "/";
  std::string name(260 - folder.size() - 4, 'p');
  std::string full = folder + name + ".png";  // (a JPEG is read by a path of at most 255 bytes)
  ASSERT_EQ(full.size(), 260u);
  ASSERT_TRUE(cv::imwrite(full, mvcam_test::ColourPage(200, 100, "Long")));
  ASSERT_TRUE(cv::imwrite(Path("two.jpg"), mvcam_test::ColourPage(120, 90, "Two")));
  char files[2][260];
  std::memcpy(files[0], full.data(), 260);
  std::memset(files[1], 0, 260);
  std::snprintf(files[1], 260, "%s", Path("two.jpg").c_str());
  ASSERT_EQ(saveToPdf(Path("long.pdf").c_str(), 2, files), 1);
  std::vector<mvcam_test::PdfPage> pages = mvcam_test::ReadPdf(Path("long.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].widthPoints, 200);
  EXPECT_EQ(pages[1].widthPoints, 120);
}

}  // namespace
