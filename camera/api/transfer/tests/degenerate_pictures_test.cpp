// Pictures a caller hands the library that are hardly pictures at all: one
// to eight pixels a side and one-pixel-high strips, as PNG and WebP files.
// Every export that reads a caller's picture answers with its own result
// (read nothing, or failed with a code) and the process stays alive; a
// capture of a camera whose frames are that small does the same through
// every step of the pipeline.
#include "../../preview/tests/camera_library.h"
#include "MVCameraInterface.h"

#include <w32/sync.h>

#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

namespace {

using mvcam_test::CameraLibraryTest;

struct Shape {
  int width, height;
};

std::vector<Shape> DegenerateShapes() {
  std::vector<Shape> shapes;
  for (int w : {1, 2, 3, 5, 8})
    for (int h : {1, 2, 3, 5, 8}) shapes.push_back({w, h});
  for (int w : {9, 64, 640}) shapes.push_back({w, 1});  // one-pixel-high strips
  for (int h : {9, 64, 480}) shapes.push_back({1, h});
  return shapes;
}

// Print on paper, so that every step has something to look at.
cv::Mat Picture(const Shape& s, int channels) {
  cv::Mat picture(s.height, s.width, channels == 1 ? CV_8UC1 : CV_8UC3);
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
  return picture;
}

class DegeneratePictures : public CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    barcode_ = Fn<int (*)(const wchar_t*, int, wchar_t*, wchar_t*)>("M_RecognizeBarcode");
    multiPage_ = Fn<int (*)(const wchar_t*, int, int)>("M_MakeMultiPageFile");
    merge_ = Fn<int (*)(const wchar_t*, const wchar_t*, const wchar_t*, int)>("_Z14M_Merge2ImagesPKwS0_S0_i");
  }

  // The picture written as `extension`; empty when this build's image
  // library cannot write that format at that size.
  std::wstring Written(const Shape& s, int channels, const std::string& extension) {
    const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height) + "_" +
                             std::to_string(channels) + "." + extension;
    if (!cv::imwrite(tmp_ + "/" + name, Picture(s, channels))) return std::wstring();
    return Under(name);
  }

  int (*barcode_)(const wchar_t*, int, wchar_t*, wchar_t*) = nullptr;
  int (*multiPage_)(const wchar_t*, int, int) = nullptr;
  int (*merge_)(const wchar_t*, const wchar_t*, const wchar_t*, int) = nullptr;
};

TEST_F(DegeneratePictures, EveryExportThatReadsACallersPictureAnswers) {
  ASSERT_TRUE(InitWithDocumentCamera());
  const std::wstring ordinary = Written({40, 30}, 3, "png");
  for (const Shape& s : DegenerateShapes()) {
    for (const char* extension : {"png", "webp"}) {
      for (int channels : {1, 3}) {
        const std::wstring path = Written(s, channels, extension);
        if (path.empty()) continue;
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " " << extension << " "
                                        << channels << " channel(s)");
        wchar_t type[MVCAM_BARCODE_TYPE_CAPACITY], text[MVCAM_BARCODE_TEXT_CAPACITY];
        // Random pixels hold no symbol: read, nothing found.
        EXPECT_EQ(barcode_(path.c_str(), 0, type, text), 0);
        EXPECT_EQ(LastCode(), 1400);

        // A TIFF takes any page; a PDF page of under three points a
        // side is refused by the PDF library: a failure with its code.
        for (const char* output : {"pages.tif", "pages.pdf"}) {
          ASSERT_EQ(multiPage_(path.c_str(), 0, 0), 1);
          ASSERT_EQ(multiPage_(ordinary.c_str(), 1, 0), 1);
          const int written = multiPage_(Under(output).c_str(), 0, 3);
          if (std::string(output) == "pages.tif" || (s.width >= 3 && s.height >= 3)) EXPECT_EQ(written, 1);
          if (written == 0) EXPECT_NE(LastCode(), 0);
          EXPECT_EQ(multiPage_(L"", 0, 2), 1);
        }
        // The merge reads what the platform's picture reader reads (no
        // WebP): a WebP is a failure with its code, a PNG merges.
        const bool png = std::string(extension) == "png";
        for (int layout : {0, 1}) {
          for (const std::wstring& second : {ordinary, path}) {
            const int merged = merge_(path.c_str(), second.c_str(), Under("merged.jpg").c_str(), layout);
            EXPECT_EQ(merged, png ? 1 : 0);
            if (merged == 0) EXPECT_NE(LastCode(), 0);
          }
        }
      }
    }
  }
}

// A camera whose frames are a few pixels: every capture setting answers
// with a file or a failure code.
TEST_F(DegeneratePictures, CapturesOfTinyFramesAnswer) {
  auto setColour = Fn<int (*)(int, int)>("M_SetColorMode");
  auto setCut = Fn<int (*)(int, int)>("M_SetCutPageType");
  auto setProperty = Fn<int (*)(int, int, int)>("M_SetImageProperty");
  auto capture = Fn<int (*)(int, const wchar_t*)>("M_CaptureImage");
  for (const Shape& s : std::vector<Shape>{{2, 2}, {8, 8}, {8, 2}, {2, 8}, {64, 2}}) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    cv::imwrite(tmp_ + "/tiny.png", Picture(s, 3));
    VirtualCameras("[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 " + std::to_string(s.width) + "x" +
                   std::to_string(s.height) + "\nfps = 30\npictures = tiny.png\n");
    ASSERT_EQ(init_(), 1);
    if (!StartedDocumentCamera()) {
      release_();
      continue;
    }
    Sleep(150);
    for (int perspective : {0, 1}) {
      for (int enhance : {0, 1}) {
        for (int cut : {0, 1}) {
          for (int colour : {0, 1, 2}) {
            setProperty(0, 5, perspective);
            setProperty(0, 4, enhance);
            setCut(0, cut);
            setColour(0, colour);
            for (const char* name : {"page.jpg", "page.tif", "page.pdf", "page.png"}) {
              const int result = capture(0, Under(name).c_str());
              EXPECT_TRUE(result == 0 || result == 1);
            }
          }
        }
      }
    }
    release_();
  }
}

}  // namespace
