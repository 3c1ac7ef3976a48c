// The YuConvert stand-in through the built library: lists, real merges and
// the journal.
#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document_pages.h"

namespace {

using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so every test gets its own script, picture
// directory and library object. The library's functions are reached by name through pointers, not
// by linking.
class YuConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.WriteScript("journal = " + files_.dir() + "/journal.txt\n");
    ASSERT_TRUE(lib_.ok()) << lib_.error();
    // The lookup is by name alone, so the compiler cannot compare these pointer types with
    // YuConvert.h; a changed signature there must be changed here by hand.
    addPdf = lib_.Get<int (*)(const char*)>("AddFileToPDFList");
    toPdf = lib_.Get<int (*)(const char*, int)>("ConvertToPDF");
    clear = lib_.Get<int (*)(int)>("ClearConvert");
    addTif = lib_.Get<int (*)(const char*)>("AddFileToTIFList");
    option = lib_.Get<int (*)(int, int)>("SetTifCodeOption");
    toTif = lib_.Get<int (*)(const char*)>("ConvertToTif");
    ASSERT_TRUE(addPdf && toPdf && clear && addTif && option && toTif);
    // Starts with both lists empty. This call is journaled too and is the first line
    // JournalHasEveryCall expects.
    clear(2);
    // The two widths differ so that a test can tell the pages apart, and one picture is a JPEG
    // while the other has to be encoded for a PDF.
    jpeg_ = Picture("a.jpg", 320, 240);
    png_ = Picture("b.png", 200, 300);
  }
  // A picture with some detail, written by OpenCV.
  std::string Picture(const std::string& name, int w, int h) {
    cv::Mat m(h, w, CV_8UC3);
    // Blue follows x, green follows y, and red is full in the right half only. In the 320 wide
    // picture, x = 300 and y = 20 gives blue 44, green 20, red 255.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y % 256, (x < w / 2) ? 0 : 255);
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(cv::imwrite(path, m));
    return path;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Members are destroyed in reverse order, so the library object goes before the script and
  // journal it uses. Keep files_ declared ahead of lib_.
  ck_test::ScriptAndJournal files_{"YUCONVERT_SCRIPT", "YUCONVERT_JOURNAL", "yuconvert"};
  ck_test::Library lib_{ck_test::BinDir() + "/libYuConvert.so"};
  std::string dir_ = ck_test::MakeTempDir("pictures");
  std::string jpeg_, png_;
  int (*addPdf)(const char*) = nullptr;
  int (*toPdf)(const char*, int) = nullptr;
  int (*clear)(int) = nullptr;
  int (*addTif)(const char*) = nullptr;
  int (*option)(int, int) = nullptr;
  int (*toTif)(const char*) = nullptr;
};

// Converting does not empty the list: two pictures give two pages, and one more gives three. The
// added picture is the first one again, so duplicates are kept as pages of their own.
TEST_F(YuConvertTest, PdfListIsKeptUntilCleared) {
  std::string pdf = dir_ + "/out.pdf";
  EXPECT_EQ(addPdf(jpeg_.c_str()), 1);
  EXPECT_EQ(addPdf(png_.c_str()), 1);
  EXPECT_EQ(toPdf(pdf.c_str(), 95), 1);
  EXPECT_EQ(demos_test::PdfPageCount(pdf), 2);
  EXPECT_EQ(addPdf(jpeg_.c_str()), 1);
  EXPECT_EQ(toPdf(pdf.c_str(), 95), 1);
  EXPECT_EQ(demos_test::PdfPageCount(pdf), 3);
  // Clearing the TIFF list leaves the PDF list.
  clear(1);
  EXPECT_EQ(toPdf(pdf.c_str(), 95), 1);
  EXPECT_EQ(demos_test::PdfPageCount(pdf), 3);
  // With the list empty the conversion answers 0, and that refused call still gets its journal
  // line below.
  clear(0);
  EXPECT_EQ(toPdf(pdf.c_str(), 95), 0);
  EXPECT_EQ(files_.JournalLinesStartingWith("ConvertToPDF"),
            (Lines{"ConvertToPDF " + pdf + " 95 -> 1", "ConvertToPDF " + pdf + " 95 -> 1",
                   "ConvertToPDF " + pdf + " 95 -> 1", "ConvertToPDF " + pdf + " 95 -> 0"}));
}

// Encoding again at quality 10 would change the data, so finding the whole source file inside the
// PDF shows that it was copied and the quality ignored.
TEST_F(YuConvertTest, JpegDataGoesIntoThePdfUnchanged) {
  std::string pdf = dir_ + "/kept.pdf";
  addPdf(jpeg_.c_str());
  ASSERT_EQ(toPdf(pdf.c_str(), 10), 1);
  EXPECT_NE(Bytes(pdf).find(Bytes(jpeg_)), std::string::npos);
}

TEST_F(YuConvertTest, FailuresWriteNothing) {
  std::string pdf = dir_ + "/bad.pdf", tif = dir_ + "/bad.tif";
  EXPECT_EQ(addPdf(nullptr), 0);
  EXPECT_EQ(toPdf(pdf.c_str(), 95), 0);  // empty list
  // Adding a path that does not exist succeeds; the file is first opened during the merge, so the
  // failure shows there.
  addPdf((dir_ + "/missing.jpg").c_str());
  EXPECT_EQ(toPdf(pdf.c_str(), 95), 0);
  // The good picture comes first on purpose: the TIFF already holds a page when the second picture
  // fails, which tests that the unfinished file is removed.
  addTif(jpeg_.c_str());
  addTif((dir_ + "/missing.png").c_str());
  EXPECT_EQ(toTif(tif.c_str()), 0);
  EXPECT_FALSE(std::ifstream(pdf).good());
  EXPECT_FALSE(std::ifstream(tif).good());
  EXPECT_EQ(toPdf(nullptr, 95), 0);
  EXPECT_EQ(files_.JournalLinesStartingWith("AddFileToPDFList (null)"), (Lines{"AddFileToPDFList (null) -> 0"}));
}

TEST_F(YuConvertTest, TiffCompressionByType) {
  struct Case {
    int type;
    uint16_t compression;
    uint16_t bits;
  };
  // Types -1 and 9 both check the fallback to LZW. Type 4 is the only one with one bit per sample.
  const Case cases[] = {{-1, COMPRESSION_LZW, 8},           {0, COMPRESSION_NONE, 8},
                        {1, COMPRESSION_LZW, 8},            {2, COMPRESSION_JPEG, 8},
                        {3, COMPRESSION_ADOBE_DEFLATE, 8},  {4, COMPRESSION_CCITTFAX4, 1},
                        {5, COMPRESSION_PACKBITS, 8},       {9, COMPRESSION_LZW, 8}};
  for (const Case& c : cases) {
    std::string tif = dir_ + "/type" + std::to_string(c.type) + ".tif";
    // The list outlives a conversion, so without this the second case would write four pages
    // instead of two.
    clear(1);
    addTif(jpeg_.c_str());
    addTif(png_.c_str());
    option(c.type, 75);
    ASSERT_EQ(toTif(tif.c_str()), 1) << c.type;
    EXPECT_EQ(demos_test::TiffPageCount(tif), 2) << c.type;
    TIFF* t = TIFFOpen(tif.c_str(), "r");
    ASSERT_NE(t, nullptr);
    int pages = 0;
    // Opening the TIFF has already read the first page, so the loop checks before it advances and
    // ends when no further page can be read.
    do {
      uint16_t compression = 0, bits = 0;
      uint32_t width = 0;
      TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
      TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
      TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
      EXPECT_EQ(compression, c.compression) << c.type;
      EXPECT_EQ(bits, c.bits) << c.type;
      // Widths of 320 and then 200 show that the pages keep the order in which the files were
      // added.
      EXPECT_EQ(width, pages == 0 ? 320u : 200u) << c.type;
      ++pages;
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    EXPECT_EQ(pages, 2);
  }
  // The pages decode: OpenCV reads the first page of the JPEG one.
  EXPECT_EQ(cv::imread(dir_ + "/type2.tif").size(), cv::Size(320, 240));
}

TEST_F(YuConvertTest, JournalHasEveryCall) {
  std::string tif = dir_ + "/j.tif";
  addTif(jpeg_.c_str());
  option(2, 75);
  toTif(tif.c_str());
  clear(1);
  // Compares the whole journal, so an extra, lost or reordered line fails the test.
  EXPECT_EQ(files_.JournalLines(),
            (Lines{"ClearConvert 2 -> 1", "AddFileToTIFList " + jpeg_ + " -> 1", "SetTifCodeOption 2 75 -> 1",
                   "ConvertToTif " + tif + " -> 1", "ClearConvert 1 -> 1"}));
}

}  // namespace
