// PDF pages through libharu with PdfErrorHandler, checked by rendering the
// written file with pdftoppm.
#include "imaging/files/pdf_document.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ck_test/test_env.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "imaging/files/jpeg_file.h"
#include "imaging/files/tiff_page_writer.h"
#include "tiff_read_back.h"

namespace {

using mvcam::PdfDocument;
using mvcam_test::FileExists;

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Renders page 1 as grey, one pixel per point; empty when pdftoppm is
// missing or fails. The page is drawn at four times the size (where the
// renderer does not smooth images) and each pixel taken from the middle of
// its 4 x 4 block.
cv::Mat RenderFirstPage(const std::string& pdf, const std::string& prefix) {
  std::string command = "pdftoppm -r 288 -gray -singlefile '" + pdf + "' '" + prefix + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return cv::Mat();
  cv::Mat large = cv::imread(prefix + ".pgm", cv::IMREAD_GRAYSCALE);
  cv::Mat page(large.rows / 4, large.cols / 4, CV_8UC1);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) page.at<uint8_t>(y, x) = large.at<uint8_t>(4 * y + 2, 4 * x + 2);
  return page;
}

// Black text on white, as a black-and-white capture makes it.
cv::Mat TextPage(int width, int height) {
  cv::Mat page(height, width, CV_8UC1, cv::Scalar(255));
  cv::putText(page, "Page 12 ABC", cv::Point(20, height / 2), cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0), 5);
  cv::rectangle(page, cv::Rect(width - 60, height - 40, 50, 30), cv::Scalar(0), cv::FILLED);
  return page;
}

class PdfDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm not installed";
  }
  std::string dir_ = ck_test::MakeTempDir("pdf");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
};

// Writes a 1-bit bitmap as the only page of a PDF and renders it back.
cv::Mat ThroughPdf(const w32::Image& bitmap, const std::string& pdf, const std::string& prefix) {
  PdfDocument doc;
  EXPECT_TRUE(doc.IsCreated());
  EXPECT_TRUE(doc.UseWriterSettings());
  HPDF_Image image = doc.LoadOneBitBitmap(bitmap);
  EXPECT_NE(image, nullptr);
  EXPECT_TRUE(doc.AddImagePage(image));
  EXPECT_TRUE(doc.SaveToFile(pdf));
  EXPECT_FALSE(doc.Failed());
  return RenderFirstPage(pdf, prefix);
}

TEST_F(PdfDocumentTest, BlackWhiteCapturePagesShowBlackTextOnWhite) {
  // The capture road: a Group 4 TIFF page (white is zero), loaded as a
  // platform bitmap, its rows embedded as they are stored.
  cv::Mat page = TextPage(1000, 240);
  std::string tif = Path("bw.tif");
  mvcam::TiffPageWriter writer;
  ASSERT_TRUE(writer.Open(Wide(tif).c_str()));
  ASSERT_TRUE(mvcam::AppendTiffPage(page, writer, Wide(tif).c_str(), 2));
  writer.Close();
  w32::Image bitmap;
  ASSERT_EQ(bitmap.Load(tif.c_str()), S_OK);
  ASSERT_EQ(bitmap.GetBPP(), 1);

  cv::Mat shown = ThroughPdf(bitmap, Path("bw.pdf"), Path("bw"));
  ASSERT_EQ(shown.size(), page.size());  // page in points = picture in pixels
  cv::Mat differs;
  cv::absdiff(shown, page, differs);
  EXPECT_EQ(cv::countNonZero(differs > 128), 0);
  EXPECT_EQ(shown.at<uint8_t>(5, 5), 255);     // paper is white
  EXPECT_EQ(shown.at<uint8_t>(220, 960), 0);   // the box is black
}

TEST_F(PdfDocumentTest, OddWidthsLandWithoutSkew) {
  // 1001 pixels: rows end inside a byte, so a slip between rows would
  // shear the page.
  cv::Mat page = TextPage(1001, 240);
  for (int sign : {1, -1}) {
    w32::Image bitmap;
    ASSERT_TRUE(bitmap.Create(1001, sign * 240, 1));
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 1001; ++x)
        if (page.at<uint8_t>(y, x)) bitmap.SetPixel(x, y, RGB(255, 255, 255));
    cv::Mat shown = ThroughPdf(bitmap, Path("odd.pdf"), Path("odd"));
    ASSERT_EQ(shown.size(), page.size());
    cv::Mat differs;
    cv::absdiff(shown, page, differs);
    EXPECT_EQ(cv::countNonZero(differs > 128), 0) << sign;
  }
}

TEST_F(PdfDocumentTest, JpegPagesAreTheSizeOfThePicture) {
  cv::Mat picture(300, 420, CV_8UC3, cv::Scalar(200, 200, 200));
  picture(cv::Rect(0, 0, 100, 300)).setTo(cv::Scalar(0, 0, 0));
  std::string jpg = Path("p.jpg"), written;
  ASSERT_TRUE(mvcam::WriteJpegFile(picture, written, Wide(jpg).c_str(), 96, 96, 90));
  PdfDocument doc;
  ASSERT_TRUE(doc.UseWriterSettings());
  ASSERT_TRUE(doc.AddImagePage(doc.LoadJpegFile(written)));
  ASSERT_TRUE(doc.AddImagePage(doc.LoadJpegFile(written)));
  std::string pdf = Path("p.pdf");
  ASSERT_TRUE(doc.SaveToFile(pdf));
  cv::Mat shown = RenderFirstPage(pdf, Path("p"));
  ASSERT_EQ(shown.size(), cv::Size(420, 300));
  EXPECT_LT(shown.at<uint8_t>(150, 50), 20);
  EXPECT_GT(shown.at<uint8_t>(150, 300), 180);
}

TEST_F(PdfDocumentTest, LibraryErrorsFailTheWriteCleanly) {
  PdfDocument doc;
  ASSERT_TRUE(doc.UseWriterSettings());
  testing::internal::CaptureStdout();
  HPDF_Image image = doc.LoadJpegFile(Path("missing.jpg"));
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(image, nullptr);
  EXPECT_TRUE(doc.Failed());
  EXPECT_NE(doc.Errors().errorNo, 0u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "ERROR: error_no=%04X, detail_no=%u\n",
                static_cast<unsigned>(doc.Errors().errorNo), static_cast<unsigned>(doc.Errors().detailNo));
  EXPECT_EQ(printed.substr(0, std::string(expected).size()), expected);
  // Every later step refuses, and nothing is written.
  EXPECT_FALSE(doc.AddImagePage(image));
  std::string pdf = Path("never.pdf");
  EXPECT_FALSE(doc.SaveToFile(pdf));
  EXPECT_FALSE(FileExists(pdf));
}

TEST_F(PdfDocumentTest, PageSizesOutsideTheLibraryRangeAreErrors) {
  w32::Image tiny;
  ASSERT_TRUE(tiny.Create(2, 2, 1));
  PdfDocument doc;
  testing::internal::CaptureStdout();
  HPDF_Image image = doc.LoadOneBitBitmap(tiny);
  bool added = doc.AddImagePage(image);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(added);  // a 2-point page is below the library's minimum of 3
  EXPECT_TRUE(doc.Failed());
}

TEST_F(PdfDocumentTest, EachWriteKeepsItsOwnErrors) {
  std::string jpg = Path("ok.jpg"), written;
  ASSERT_TRUE(mvcam::WriteJpegFile(cv::Mat(20, 20, CV_8UC3, cv::Scalar::all(90)), written, Wide(jpg).c_str(), 96,
                                   96, 80));
  testing::internal::CaptureStdout();
  bool goodOk = false, badFailed = false;
  std::thread good([&] {
    for (int i = 0; i < 20; ++i) {
      PdfDocument doc;
      goodOk = doc.UseWriterSettings() && doc.AddImagePage(doc.LoadJpegFile(written)) &&
               doc.SaveToFile(Path("good.pdf"));
      if (!goodOk) break;
    }
  });
  std::thread bad([&] {
    for (int i = 0; i < 20; ++i) {
      PdfDocument doc;
      doc.LoadJpegFile(Path("absent.jpg"));
      badFailed = doc.Failed();
      if (!badFailed) break;
    }
  });
  good.join();
  bad.join();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(goodOk);
  EXPECT_TRUE(badFailed);
}

}  // namespace
