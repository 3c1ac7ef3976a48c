// The library never writes to its caller's standard error: what the image
// and barcode libraries would say there (a codec's failure on a WebP file
// too short for its header, the barcode library's decoder warnings) goes
// to the trace. A run over barcode and image fixtures leaves the standard
// error stream as it was.
#include "../../preview/tests/camera_library.h"
#include "MVCameraInterface.h"
#include "code_pictures.h"

#include <ck_test/test_env.h>

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using mvcam_test::CameraLibraryTest;

// Everything written to file descriptor 2 while it lives, the C and C++
// streams flushed first.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::string& path) : path_(path) {
    fflush(stderr);
    std::cerr.flush();
    saved_ = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
  }
  std::string Stop() {
    fflush(stderr);
    std::cerr.flush();
    dup2(saved_, 2);
    close(saved_);
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
  int saved_ = -1;
};

class StandardError : public CameraLibraryTest {
 protected:
  std::wstring Written(const std::string& name, const cv::Mat& picture) {
    cv::imwrite(tmp_ + "/" + name, picture);
    return Under(name);
  }
  // The first `length` bytes of the picture in the format of `name`.
  std::wstring Cut(const std::string& name, const cv::Mat& picture, size_t length) {
    std::vector<unsigned char> bytes;
    cv::imencode(name.substr(name.rfind('.')), picture, bytes);
    bytes.resize(std::min(bytes.size(), length));
    std::ofstream(tmp_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
    return Under(name);
  }
};

TEST_F(StandardError, NothingReachesItFromTheImageAndBarcodeLibraries) {
  auto barcode = Fn<int (*)(const wchar_t*, int, wchar_t*, wchar_t*)>("M_RecognizeBarcode");
  auto multiPage = Fn<int (*)(const wchar_t*, int, int)>("M_MakeMultiPageFile");
  ASSERT_TRUE(InitWithDocumentCamera());
  const std::string fixture = ck_test::SourceDir() + "/testdata/barcode/databar_warnings.png";
  const cv::Mat tiny(1, 1, CV_8UC3, cv::Scalar(10, 20, 30));
  std::vector<std::wstring> pictures = {
      std::wstring(fixture.begin(), fixture.end()),
      Cut("short30.webp", tiny, 30),
      Cut("short31.webp", tiny, 31),
      Cut("short.png", cv::Mat(40, 40, CV_8UC3, cv::Scalar(200, 200, 200)), 60),
      Cut("short.jpg", cv::Mat(40, 40, CV_8UC3, cv::Scalar(200, 200, 200)), 200),
      Written("qr.png", mvcam_test::SideBySide({mvcam_test::QrCode("STDERR-QR")})),
      Written("code128.png", mvcam_test::SideBySide({mvcam_test::ZintSymbol("-b 20", "STDERR-128")})),
      Written("tiny.webp", tiny),
      Written("strip.png", cv::Mat(1, 300, CV_8UC1, cv::Scalar(0))),
  };
  CapturedStandardError capture(tmp_ + "/stderr.txt");
  for (const std::wstring& picture : pictures) {
    wchar_t type[MVCAM_BARCODE_TYPE_CAPACITY], text[MVCAM_BARCODE_TEXT_CAPACITY];
    barcode(picture.c_str(), 0, type, text);
    multiPage(picture.c_str(), 0, 0);
  }
  multiPage(Under("all.tif").c_str(), 0, 3);
  multiPage(L"", 0, 2);
  EXPECT_EQ(capture.Stop(), "");
}

}  // namespace
