// Multi-page TIFF and PDF files from the list, read back with libtiff and
// rendered with poppler.
#include "api/multipage/multipage_writers.h"

#include <gtest/gtest.h>

#include <w32/imaging.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ck_test/test_env.h>

#include <string>
#include <vector>

#include "api/frame/error_codes.h"
#include "api/multipage/multipage_list.h"
#include "../../pipeline/tests/page_files.h"

namespace {

using namespace mvcam_test;
using mvcam::WriteMultiPagePdf;
using mvcam::WriteMultiPageTiff;
using Entries = std::vector<std::wstring>;

// Makes one entry for each road into the writers: a JPEG, a PNG and a 1-bit TIFF. The tests call
// the writers directly, without WriteWholeFile, so what a failed writer leaves on disk can be
// seen.
class MultiPageWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three pages of different sizes, so their order shows in the file.
    ASSERT_TRUE(cv::imwrite(Path("first.jpg"), ColourPage(640, 480, "First")));
    ASSERT_TRUE(cv::imwrite(Path("second.png"), ColourPage(320, 400, "Second")));
    // A 1-bit TIFF whose rows end inside a byte.
    cv::Mat bw = TextPage(1001, 300, "Third 1-bit");
    w32::Image bitmap;
    ASSERT_TRUE(bitmap.Create(bw.cols, bw.rows, 1));
    // Only white pixels are set; the rest rely on a new bitmap starting out black. A row of 1001
    // pixels takes 125 whole bytes and one more bit.
    for (int y = 0; y < bw.rows; ++y)
      for (int x = 0; x < bw.cols; ++x)
        if (bw.at<uint8_t>(y, x)) bitmap.SetPixel(x, y, RGB(255, 255, 255));
    ASSERT_EQ(bitmap.Save(W("third.tif").c_str()), S_OK);
    // The depth is checked in the stored file, since the PDF writer keeps the bits of a TIFF entry
    // only when it loads as 1-bit.
    w32::Image back;
    ASSERT_EQ(back.Load(W("third.tif").c_str()), S_OK);
    ASSERT_EQ(back.GetBPP(), 1);
    bwPage_ = bw;
  }
  std::string dir_ = ck_test::MakeTempDir("multipage");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::wstring W(const std::string& name) const { return Wide(Path(name)); }
  // The source of third.tif, kept so that the pages read back can be compared with it.
  cv::Mat bwPage_;
};

// Five entries give three pages. No notes.txt is ever made, so the entry is skipped for its type
// and does not fail as an unreadable image would.
TEST_F(MultiPageWritersTest, TiffHoldsThePagesInListOrderSkippingPlaceholders) {
  Entries entries{W("first.jpg"), mvcam::kPagePlaceholder, W("second.png"), W("notes.txt"), W("third.tif")};
  std::string tif = Path("book.tif");
  ASSERT_EQ(WriteMultiPageTiff(entries, Wide(tif).c_str()), 0);
  std::vector<TiffPage> pages = ReadTiff(tif);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(cv::Size(pages[0].width, pages[0].height), cv::Size(640, 480));
  EXPECT_EQ(cv::Size(pages[1].width, pages[1].height), cv::Size(320, 400));
  EXPECT_EQ(cv::Size(pages[2].width, pages[2].height), cv::Size(1001, 300));
  for (const TiffPage& page : pages) {
    EXPECT_EQ(page.samplesPerPixel, 3);  // every entry goes in as a colour page
    EXPECT_EQ(page.xResolution, 200.0f);
  }
  cv::Mat grey;
  // The page comes back in colour, while the source it is compared with has one channel.
  cv::cvtColor(pages[2].picture, grey, cv::COLOR_BGR2GRAY);
  // Pages are stored as JPEG, so a few pixels may differ: under 1% is accepted.
  EXPECT_LT(InkMismatch(grey, bwPage_), 0.01);
}

// The page kind is chosen for each entry, so a grey and a colour page can stand in one file.
TEST_F(MultiPageWritersTest, GreyJpegEntryBecomesAGreyPage) {
  cv::Mat grey = TextPage(500, 200, "Grey");
  ASSERT_TRUE(cv::imwrite(Path("grey.jpg"), grey));
  std::string tif = Path("grey.tif");
  ASSERT_EQ(WriteMultiPageTiff({W("grey.jpg"), W("first.jpg")}, Wide(tif).c_str()), 0);
  std::vector<TiffPage> pages = ReadTiff(tif);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].samplesPerPixel, 1);
  EXPECT_EQ(pages[1].samplesPerPixel, 3);
}

// The two runs fail on different roads: missing.png in AppendImageFileToTiff, missing.jpg in
// AppendJpegEntry.
TEST_F(MultiPageWritersTest, TiffKeepsThePagesBeforeAFailure) {
  std::string tif = Path("broken.tif");
  EXPECT_EQ(WriteMultiPageTiff({W("first.jpg"), W("missing.png"), W("second.png")}, Wide(tif).c_str()),
            mvcam::err::kTiffPageNotWritten);
  // The writer returns at the bad entry, so second.png after it is not added even though it could
  // be read.
  EXPECT_EQ(ReadTiff(tif).size(), 1u);
  EXPECT_EQ(WriteMultiPageTiff({W("first.jpg"), W("missing.jpg")}, Wide(tif).c_str()),
            mvcam::err::kTiffPageNotWritten);
  // Still one page for the same path: the second run replaced the first file instead of adding to
  // it.
  EXPECT_EQ(ReadTiff(tif).size(), 1u);
}

TEST_F(MultiPageWritersTest, NothingToWriteIsTheEmptyListCode) {
  EXPECT_EQ(WriteMultiPageTiff({}, W("none.tif").c_str()), mvcam::err::kMultiPageEmpty);
  EXPECT_EQ(WriteMultiPagePdf({}, W("none.pdf").c_str()), mvcam::err::kMultiPageEmpty);
  // other.pdf has a known type code, 8, but that is past the image range of 0 to 7, so it is
  // skipped like the text file.
  Entries onlySkipped{mvcam::kPagePlaceholder, W("notes.txt"), W("other.pdf")};
  EXPECT_EQ(WriteMultiPageTiff(onlySkipped, W("skipped.tif").c_str()), mvcam::err::kMultiPageEmpty);
  EXPECT_EQ(WriteMultiPagePdf(onlySkipped, W("skipped.pdf").c_str()), mvcam::err::kMultiPageEmpty);
  // Only the PDFs are checked for absence: the TIFF writer opens its file before it looks at the
  // entries, so an empty run still leaves one with a header.
  EXPECT_FALSE(FileExists(Path("none.pdf")));
  EXPECT_FALSE(FileExists(Path("skipped.pdf")));
}

// file.png is an ordinary file, so no folder of that name can be made for the output. Both writers
// check the path before they read any entry.
TEST_F(MultiPageWritersTest, FolderThatCannotBeMade) {
  ASSERT_TRUE(cv::imwrite(Path("file.png"), ColourPage(10, 10, "")));
  EXPECT_EQ(WriteMultiPageTiff({W("first.jpg")}, W("file.png/x.tif").c_str()), mvcam::err::kFolderNotMade);
  EXPECT_EQ(WriteMultiPagePdf({W("first.jpg")}, W("file.png/x.pdf").c_str()), mvcam::err::kFolderNotMade);
}

class MultiPagePdfTest : public MultiPageWritersTest {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before any page is made, and the test body does not run. It has to
    // come first because the tests read the files back with these tools.
    if (!HavePopplerTools()) GTEST_SKIP() << "poppler-utils not installed";
    MultiPageWritersTest::SetUp();
  }
};

// One pixel becomes one point, so the 640x480 picture must give a page of 640 by 480 points.
TEST_F(MultiPagePdfTest, PagesInListOrderAtThePictureSizeInPoints) {
  Entries entries{W("first.jpg"), W("second.png"), mvcam::kPagePlaceholder, W("third.tif")};
  std::string pdf = Path("book.pdf");
  ASSERT_EQ(WriteMultiPagePdf(entries, Wide(pdf).c_str()), 0);
  std::vector<PdfPage> pages = ReadPdf(pdf);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].widthPoints, 640);
  EXPECT_EQ(pages[0].heightPoints, 480);
  EXPECT_EQ(pages[1].widthPoints, 320);
  EXPECT_EQ(pages[1].heightPoints, 400);
  EXPECT_EQ(pages[2].widthPoints, 1001);
  EXPECT_EQ(pages[2].heightPoints, 300);
  // The 1-bit page: black text on white, no skew.
  EXPECT_EQ(InkMismatch(pages[2].grey, bwPage_), 0.0);
  // A corner pixel of the page must be white, which inverted bits would turn black.
  EXPECT_EQ(pages[2].grey.at<uint8_t>(3, 3), 255);
  // The colour pages show their text dark on light paper.
  cv::Mat first;
  cv::cvtColor(ColourPage(640, 480, "First"), first, cv::COLOR_BGR2GRAY);
  // This page is a JPEG, so unlike the 1-bit page it is allowed a small difference.
  EXPECT_LT(InkMismatch(pages[0].grey, first), 0.01);

  std::vector<PdfImage> images = PdfImages(pdf);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].filter, "DCTDecode");
  // The PNG entry also shows the JPEG filter, because it is encoded again in memory before it goes
  // in.
  EXPECT_EQ(images[1].filter, "DCTDecode");
  EXPECT_EQ(images[2].bitsPerComponent, 1);
  EXPECT_EQ(images[2].width, 1001);
  // Nothing written beside the entries.
  EXPECT_FALSE(FileExists(Path("secondtmp.jpg")));
  EXPECT_FALSE(FileExists(Path("thirdtmp.jpg")));
}

// The document is saved only after every entry is in, so it makes no difference whether the bad
// entry comes last, as in the first call, or first, as in the second.
TEST_F(MultiPagePdfTest, UnreadableEntryFailsAndWritesNothing) {
  std::string pdf = Path("broken.pdf");
  EXPECT_EQ(WriteMultiPagePdf({W("first.jpg"), W("missing.png")}, Wide(pdf).c_str()),
            mvcam::err::kPdfLibraryError);
  EXPECT_EQ(WriteMultiPagePdf({W("missing.jpg"), W("first.jpg")}, Wide(pdf).c_str()),
            mvcam::err::kPdfLibraryError);
  EXPECT_FALSE(FileExists(pdf));
}

TEST_F(MultiPagePdfTest, PathsBeyondTheirBuffersAreLibraryErrors) {
  // Two names of 130 with a slash between make 261 characters before the folder is even counted,
  // more than either path buffer (256 and 260). One name of that length would pass the usual limit
  // of 255 for a single file name.
  std::string deep = Path(std::string(130, 'd')) + "/" + std::string(130, 'e');
  ASSERT_EQ(ck_test::MakeTempDir("x").empty(), false);
  ASSERT_TRUE(cv::imwrite(Path("first.jpg"), ColourPage(64, 48, "F")));
  // The output path.
  EXPECT_EQ(WriteMultiPagePdf({W("first.jpg")}, Wide(deep + "/book.pdf").c_str()), mvcam::err::kPdfLibraryError);
  // A JPEG entry read by its path.
  std::string longJpeg = deep + "/page.jpg";
  // With -p, folders that already exist are no error.
  ASSERT_EQ(std::system(("mkdir -p '" + deep + "'").c_str()), 0);
  ASSERT_TRUE(cv::imwrite(longJpeg, ColourPage(64, 48, "F")));
  // The output path is short here, so only the path of the entry can cause the failure.
  EXPECT_EQ(WriteMultiPagePdf({Wide(longJpeg)}, W("short.pdf").c_str()), mvcam::err::kPdfLibraryError);
}

// The PNG entry is loaded by its wide name, while the output name is first converted to 8-bit text
// for the PDF library. Both must still reach the intended files.
TEST_F(MultiPagePdfTest, WideNamesAreTheSameFilesOnEveryRoad) {
  std::wstring page = Wide(dir_) + L"/\u9875\u9762.png";
  std::wstring book = Wide(dir_) + L"/\u6587\u4ef6.pdf";
  w32::Image bitmap;
  ASSERT_EQ(bitmap.Load(W("second.png").c_str()), S_OK);
  ASSERT_EQ(bitmap.Save(page.c_str()), S_OK);
  ASSERT_EQ(WriteMultiPagePdf({page, W("first.jpg")}, book.c_str()), 0);
  // These bytes are the UTF-8 form of the two characters in the output name, so the file is found
  // again by its narrow name.
  EXPECT_EQ(ReadPdf(dir_ + "/\xe6\x96\x87\xe4\xbb\xb6.pdf").size(), 2u);
}

}  // namespace
