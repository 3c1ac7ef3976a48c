// The TIFF page writer, read back with libtiff.
#include "imaging/files/tiff_page_writer.h"


#include <gtest/gtest.h>
#include <w32/path.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ck_test/standard_error.h>
#include <ck_test/test_env.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_size_limit.h"
#include "imaging/files/tiff_page.h"
#include "tiff_read_back.h"

namespace {

using mvcam::AppendImageFileToTiff;
using mvcam::AppendTiffPage;
using mvcam::TiffPageWriter;
using mvcam_test::FileBytes;
using mvcam_test::FileExists;
using mvcam_test::ReadTiffPages;

// Pages go into temporary files through AppendTiffPage or AppendImageFileToTiff, and the files are
// then read back as decoded pages or raw bytes. The writer may be opened first, which starts the
// file afresh, or left closed, in which case the append works from the path alone. Refusal tests
// take the file's bytes before the call and compare them afterwards, so a failed append must leave
// no trace. The last test checks PackBlackBits by itself, against the threshold rule applied pixel
// by pixel.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Takes width before height, whereas the cv::Mat constructor wants rows first.
cv::Mat Colour(int width, int height, cv::Scalar bgr) { return cv::Mat(height, width, CV_8UC3, bgr); }

class TiffWriterTest : public ::testing::Test {
 protected:
  std::string dir_ = ck_test::MakeTempDir("tif");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Open, one page, Close: the way a capture writes a TIFF.
  bool WriteOnePage(const std::string& path, const cv::Mat& picture, int kind, TiffPageWriter& writer) {
    std::wstring wide = Wide(path);
    if (!writer.Open(wide.c_str())) return false;
    bool ok = AppendTiffPage(picture, writer, wide.c_str(), kind);
    // Closes whether or not the page was accepted, so the caller can read the file back or use the
    // writer for another one.
    writer.Close();
    return ok;
  }

  // Opens `name` in writer_, the way a multi-page file starts; path_ and
  // wide_ name the file for the checks.
  void OpenFile(const std::string& name) {
    path_ = Path(name);
    wide_ = Wide(path_);
    // A fatal assertion leaves only this helper, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE so as to stop as well.
    ASSERT_TRUE(writer_.Open(wide_.c_str()));
  }

  TiffPageWriter writer_;
  std::string path_;
  std::wstring wide_;
};

// The kind passed to AppendTiffPage and the tags it must produce: 0 is a colour JPEG page, 1 a
// grey JPEG page and 2 a one-bit Group 4 page.
struct KindTags {
  int kind;
  uint16_t bitsPerSample, samplesPerPixel, compression, photometric;
};

class TiffKindTest : public TiffWriterTest, public ::testing::WithParamInterface<KindTags> {};

// The same three-channel picture is used for all kinds, so kinds 1 and 2 have to convert it. Its
// width of 64 is a multiple of 8, which keeps the one-bit page at 64 too.
TEST_P(TiffKindTest, PageCarriesTheTagsOfItsKind) {
  const KindTags& c = GetParam();
  // The arguments are horizontal resolution, vertical resolution and JPEG quality. The two
  // resolutions differ so that a swap would show.
  TiffPageWriter writer(300, 150, 50);
  std::string path = Path("kind.tif");
  ASSERT_TRUE(WriteOnePage(path, Colour(64, 40, cv::Scalar(200, 200, 200)), c.kind, writer));
  auto pages = ReadTiffPages(path);
  ASSERT_EQ(pages.size(), 1u);
  const auto& p = pages[0];
  EXPECT_EQ(p.width, 64u);
  EXPECT_EQ(p.length, 40u);
  EXPECT_EQ(p.bitsPerSample, c.bitsPerSample);
  EXPECT_EQ(p.samplesPerPixel, c.samplesPerPixel);
  // Rows per strip equal the page height, so the whole page is a single strip.
  EXPECT_EQ(p.rowsPerStrip, 40u);
  EXPECT_EQ(p.strips, 1u);
  EXPECT_EQ(p.compression, c.compression);
  EXPECT_EQ(p.photometric, c.photometric);
  EXPECT_EQ(p.fillOrder, FILLORDER_MSB2LSB);
  EXPECT_EQ(p.planar, PLANARCONFIG_CONTIG);
  EXPECT_FLOAT_EQ(p.xResolution, 300);
  EXPECT_FLOAT_EQ(p.yResolution, 150);
  EXPECT_EQ(p.resolutionUnit, RESUNIT_INCH);
  if (c.compression == COMPRESSION_JPEG) {
    EXPECT_EQ(p.jpegQuantFirst, 16);  // quality 50: the standard table as it is
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TiffKindTest,
    ::testing::Values(KindTags{0, 8, 3, COMPRESSION_JPEG, PHOTOMETRIC_RGB},
                      KindTags{1, 8, 1, COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK},
                      KindTags{2, 1, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}));

TEST_F(TiffWriterTest, JpegQualityOfTheWriterReachesThePage) {
  TiffPageWriter writer(200, 200, 75);
  std::string path = Path("q.tif");
  ASSERT_TRUE(WriteOnePage(path, Colour(16, 16, cv::Scalar(1, 2, 3)), 0, writer));
  // Quality 75 scales the standard table by 200 - 2 * 75 = 50 percent, so its first entry of 16
  // becomes 8.
  EXPECT_EQ(ReadTiffPages(path).at(0).jpegQuantFirst, 8);
}

TEST_F(TiffWriterTest, ColourPagesKeepChannelOrder) {
  // Blue-green-red in, red-green-blue in the file: pure red stays red.
  cv::Mat picture = Colour(32, 16, cv::Scalar(0, 0, 255));
  // The colours meet at column 16, on a JPEG block boundary, so neither half bleeds into the
  // other; the samples at columns 4 and 28 are well inside.
  picture(cv::Rect(16, 0, 16, 16)).setTo(cv::Scalar(255, 0, 0));
  TiffPageWriter writer;
  std::string path = Path("rgb.tif");
  ASSERT_TRUE(WriteOnePage(path, picture, 0, writer));
  cv::Mat rgb = ReadTiffPages(path).at(0).samples;
  // The samples are in file order, so index 0 is red here, unlike in the picture passed in.
  cv::Vec3b left = rgb.at<cv::Vec3b>(8, 4), right = rgb.at<cv::Vec3b>(8, 28);
  EXPECT_GT(left[0], 240);
  EXPECT_LT(left[2], 15);
  EXPECT_GT(right[2], 240);
  EXPECT_LT(right[0], 15);
}

TEST_F(TiffWriterTest, GreyPagesWeighBlueAsBlue) {
  // A pure blue BGR picture is dark (0.114 * 255 = 29), not 76.
  TiffPageWriter writer(200, 200, 95);
  std::string path = Path("grey.tif");
  ASSERT_TRUE(WriteOnePage(path, Colour(16, 16, cv::Scalar(255, 0, 0)), 1, writer));
  cv::Mat grey = ReadTiffPages(path).at(0).samples;
  // Weighing the blue as if it were red would give 0.299 * 255 = 76, far outside the margin of 3.
  EXPECT_NEAR(grey.at<uint8_t>(8, 8), 29, 3);
  // A one-channel picture is taken as it is.
  cv::Mat flat(16, 16, CV_8UC1, cv::Scalar(180));
  // Opening the same path again truncates it, so page 0 below is the new page and not the blue
  // one.
  ASSERT_TRUE(WriteOnePage(path, flat, 1, writer));
  EXPECT_NEAR(ReadTiffPages(path).at(0).samples.at<uint8_t>(8, 8), 180, 2);
}

TEST_F(TiffWriterTest, BlackWhiteWidthRoundsUpWithWhitePadding) {
  cv::Mat picture(3, 1001, CV_8UC1, cv::Scalar(0));  // all black
  picture.at<uint8_t>(1, 0) = 125;                   // the threshold itself is white
  picture.at<uint8_t>(1, 1) = 124;                   // just under it is black
  TiffPageWriter writer;
  std::string path = Path("bw.tif");
  ASSERT_TRUE(WriteOnePage(path, picture, 2, writer));
  auto pages = ReadTiffPages(path);
  ASSERT_EQ(pages.size(), 1u);
  // 1001 rounds up to the next multiple of 8, which is 1008 pixels or 126 bytes a row. The samples
  // of a one-bit page stay packed, hence 126 columns below.
  EXPECT_EQ(pages[0].width, 1008u);
  const cv::Mat& bits = pages[0].samples;  // white is zero: 1 = black
  ASSERT_EQ(bits.cols, 126);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(bits.at<uint8_t>(y, 125), 0x80) << y;  // column 1000 black, 7 white
  EXPECT_EQ(bits.at<uint8_t>(0, 0), 0xFF);
  // In row 1 the pixel of 125 is white and gives a 0 bit; the 124 beside it and the six zeros
  // after that give 1 bits: 01111111.
  EXPECT_EQ(bits.at<uint8_t>(1, 0), 0x7F);
}

TEST_F(TiffWriterTest, PackingIsMostSignificantBitFirst) {
  uint8_t grey[11] = {0, 255, 255, 255, 255, 255, 255, 0, 124, 125, 0};
  // Filled with a pattern first, so padding bits that were left unwritten would show.
  uint8_t packed[2] = {0xAA, 0xAA};
  mvcam::PackBlackBits(grey, 11, packed);
  // The first eight pixels are black, six white, black: 10000001. The last three, 124, 125 and 0,
  // give 101, and five white padding bits make it 10100000.
  EXPECT_EQ(packed[0], 0x81);
  EXPECT_EQ(packed[1], 0xA0);
}

// The pages differ in kind and size, so one that was lost, repeated or out of order would fail a
// check. The third is 9 pixels wide and comes back as 16, the one-bit rounding.
TEST_F(TiffWriterTest, ThreeAppendsGiveThreePagesInOrder) {
  ASSERT_NO_FATAL_FAILURE(OpenFile("three.tif"));
  EXPECT_TRUE(AppendTiffPage(Colour(30, 20, cv::Scalar(40, 40, 40)), writer_, wide_.c_str(), 0));
  EXPECT_TRUE(AppendTiffPage(cv::Mat(10, 50, CV_8UC1, cv::Scalar(140)), writer_, wide_.c_str(), 1));
  EXPECT_TRUE(AppendTiffPage(cv::Mat(12, 9, CV_8UC1, cv::Scalar(0)), writer_, wide_.c_str(), 2));
  writer_.Close();
  auto pages = ReadTiffPages(path_);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].width, 30u);
  EXPECT_EQ(pages[0].samplesPerPixel, 3);
  EXPECT_NEAR(pages[0].samples.at<cv::Vec3b>(5, 5)[0], 40, 2);
  EXPECT_EQ(pages[1].width, 50u);
  EXPECT_NEAR(pages[1].samples.at<uint8_t>(5, 5), 140, 2);
  EXPECT_EQ(pages[2].width, 16u);
  EXPECT_EQ(pages[2].bitsPerSample, 1);
}

TEST_F(TiffWriterTest, RefusedPagesLeaveTheFileAsItWas) {
  ASSERT_NO_FATAL_FAILURE(OpenFile("refuse.tif"));
  ASSERT_TRUE(AppendTiffPage(Colour(8, 8, cv::Scalar(1, 2, 3)), writer_, wide_.c_str(), 0));
  std::vector<uint8_t> before = FileBytes(path_);
  // Kind 0 needs three channels, while kinds 1 and 2 take one or three. Each case breaks one rule:
  // channel count, kind, emptiness or sample depth.
  struct Case {
    cv::Mat picture;
    int kind;
  } cases[] = {
      {cv::Mat(8, 8, CV_8UC1, cv::Scalar(9)), 0},   // colour page of a grey picture
      {Colour(8, 8, cv::Scalar(1, 2, 3)), 3},       // no such kind
      {Colour(8, 8, cv::Scalar(1, 2, 3)), -1},
      {cv::Mat(), 1},                               // empty picture
      {cv::Mat(8, 8, CV_16UC1, cv::Scalar(9)), 1},  // not 8-bit
      {cv::Mat(8, 8, CV_8UC2, cv::Scalar(9)), 2},   // two channels
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(AppendTiffPage(c.picture, writer_, wide_.c_str(), c.kind)) << c.kind;
    // Compared while the writer still holds the file, after each refusal, so a failure names the
    // case that touched it.
    EXPECT_EQ(FileBytes(path_), before) << c.kind;
  }
  writer_.Close();
  EXPECT_EQ(ReadTiffPages(path_).size(), 1u);
}

TEST_F(TiffWriterTest, OpenAndCloseWithoutPagesLeaveTheHeader) {
  ASSERT_NO_FATAL_FAILURE(OpenFile("empty.tif"));
  EXPECT_TRUE(writer_.IsOpen());
  // The refused second Open must not disturb the file already held; the Close that follows still
  // ends it normally.
  EXPECT_FALSE(writer_.Open(wide_.c_str()));  // already holds a file
  writer_.Close();
  EXPECT_FALSE(writer_.IsOpen());
  writer_.Close();  // nothing to do
  // The little-endian mark, the TIFF number 42 and a first-directory offset of 0, which means that
  // the file has no page.
  std::vector<uint8_t> header = {'I', 'I', 42, 0, 0, 0, 0, 0};
  EXPECT_EQ(FileBytes(path_), header);
  // Open truncates an existing file.
  ASSERT_TRUE(writer_.Open(wide_.c_str()));
  // Puts a page in the file so that the next Open has something to truncate.
  ASSERT_TRUE(AppendTiffPage(Colour(8, 8, cv::Scalar(1, 2, 3)), writer_, wide_.c_str(), 0));
  writer_.Close();
  ASSERT_TRUE(writer_.Open(wide_.c_str()));
  writer_.Close();
  EXPECT_EQ(FileBytes(path_), header);
}

TEST_F(TiffWriterTest, UnwritablePathsFailWithoutLeavingAFile) {
  TiffPageWriter writer;
  std::string path = Path("missing/folder/x.tif");
  std::wstring wide = Wide(path);
  EXPECT_FALSE(writer.Open(wide.c_str()));
  EXPECT_FALSE(writer.IsOpen());
  // An append through a closed writer can create a file, so this checks that it does not manage to
  // when the folder is missing.
  EXPECT_FALSE(AppendTiffPage(Colour(8, 8, cv::Scalar(1, 2, 3)), writer, wide.c_str(), 0));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(writer.Open(nullptr));
  // A path longer than the 260-byte buffer is refused, not cut short.
  std::wstring longPath = Wide(Path(std::string(300, 'a') + ".tif"));
  EXPECT_FALSE(writer.Open(longPath.c_str()));
}

TEST_F(TiffWriterTest, AppendingToANonTiffFileFailsAndKeepsIt) {
  std::string path = Path("text.tif");
  { std::ofstream(path) << "not a tiff file at all"; }
  std::vector<uint8_t> before = FileBytes(path);
  TiffPageWriter writer;
  // The writer is deliberately not opened: Open would truncate the text, whereas an append has to
  // look at what is there and refuse it.
  EXPECT_FALSE(AppendTiffPage(Colour(8, 8, cv::Scalar(1, 2, 3)), writer, Wide(path).c_str(), 0));
  EXPECT_EQ(FileBytes(path), before);
}

TEST_F(TiffWriterTest, AppendWithoutOpenStartsANewFile) {
  TiffPageWriter writer;
  std::string path = Path("new.tif");
  // There is neither an open writer nor a file at this path, so the append creates the file and
  // its first page together.
  EXPECT_TRUE(AppendTiffPage(Colour(8, 8, cv::Scalar(1, 2, 3)), writer, Wide(path).c_str(), 1));
  EXPECT_EQ(ReadTiffPages(path).size(), 1u);
}

TEST_F(TiffWriterTest, APageThatCannotBeWrittenIsTakenBackWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenFile("full.tif"));
  ASSERT_TRUE(AppendTiffPage(Colour(64, 64, cv::Scalar(10, 20, 30)), writer_, wide_.c_str(), 0));
  std::vector<uint8_t> before = FileBytes(path_);
  // 800 x 600 pixels of three bytes are 1,440,000 bytes of noise, which cannot fit into the 4096
  // bytes left under the limit.
  cv::Mat big(600, 800, CV_8UC3);
  cv::randu(big, 0, 255);  // noise does not compress: the page needs room
  {
    // The disk "fills" a few kilobytes past the current end.
    mvcam_test::FileSizeLimit limit(before.size() + 4096);
    EXPECT_FALSE(AppendTiffPage(big, writer_, wide_.c_str(), 0));
  }
  // The limit ended with the block above, so closing and the later append run without it.
  writer_.Close();
  EXPECT_EQ(FileBytes(path_), before);
  EXPECT_EQ(ReadTiffPages(path_).size(), 1u);
  // And the file still takes pages afterwards.
  EXPECT_TRUE(AppendTiffPage(Colour(8, 8, cv::Scalar(1, 2, 3)), writer_, wide_.c_str(), 2));
  // The writer was closed before the last append, so that page was added to the existing file by
  // path and the first one was kept.
  EXPECT_EQ(ReadTiffPages(path_).size(), 2u);
}

// AppendImageFileToTiff takes no kind. Both files become three-channel pages, and a source that is
// missing or null adds nothing.
TEST_F(TiffWriterTest, ImageFilesAppendAsColourPages) {
  std::string png = Path("in.png");
  cv::Mat picture = Colour(20, 10, cv::Scalar(0, 0, 255));
  ASSERT_TRUE(cv::imwrite(png, picture));
  cv::Mat grey(10, 20, CV_8UC1, cv::Scalar(77));
  std::string greyPng = Path("grey.png");
  ASSERT_TRUE(cv::imwrite(greyPng, grey));

  ASSERT_NO_FATAL_FAILURE(OpenFile("files.tif"));
  EXPECT_TRUE(AppendImageFileToTiff(writer_, wide_.c_str(), Wide(png).c_str()));
  EXPECT_TRUE(AppendImageFileToTiff(writer_, wide_.c_str(), Wide(greyPng).c_str()));
  std::vector<uint8_t> before = FileBytes(path_);
  EXPECT_FALSE(AppendImageFileToTiff(writer_, wide_.c_str(), Wide(Path("none.png")).c_str()));
  EXPECT_FALSE(AppendImageFileToTiff(writer_, wide_.c_str(), nullptr));
  EXPECT_EQ(FileBytes(path_), before);
  writer_.Close();
  auto pages = ReadTiffPages(path_);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].samplesPerPixel, 3);
  EXPECT_GT(pages[0].samples.at<cv::Vec3b>(5, 5)[0], 240);  // red first in the file
  EXPECT_EQ(pages[1].samplesPerPixel, 3);                    // a grey file still makes a colour page
}

// A JPEG file made of `bytes`.
std::string WriteBytes(const std::string& path, const std::vector<uchar>& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete when the path
  // is returned and can be used straight away in the caller's expression.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST_F(TiffWriterTest, DamagedOrForgedJpegFilesAreNoPages) {
  cv::Mat picture(64, 96, CV_8UC3);
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
  std::vector<uchar> whole;
  ASSERT_TRUE(cv::imencode(".jpg", picture, whole));
  // The frame header (SOF0): its height and width, forged to 30000 x 30000.
  size_t sof = 0;
  // Starts past the two-byte start marker and stops at the first FF C0. The bound i + 9 keeps the
  // size bytes, up to sof + 8, inside the data.
  for (size_t i = 2; i + 9 < whole.size() && !sof; ++i)
    if (whole[i] == 0xFF && whole[i + 1] == 0xC0) sof = i;
  ASSERT_NE(sof, 0u);
  std::vector<uchar> forged(whole.begin(), whole.begin() + static_cast<long>(std::min<size_t>(whole.size(), 700)));
  // After the two marker bytes come two of length and one of precision, so height is at 5 and 6
  // and width at 7 and 8, high byte first: 0x7530 = 30000.
  forged[sof + 5] = forged[sof + 7] = 0x75;
  forged[sof + 6] = forged[sof + 8] = 0x30;
  // Half of the file leaves the header whole but the scan unfinished. DecodeJpegFrame fills such a
  // frame in; as a TIFF page it is refused.
  std::vector<uchar> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));

  ASSERT_NO_FATAL_FAILURE(OpenFile("jpegs.tif"));
  EXPECT_TRUE(AppendImageFileToTiff(writer_, wide_.c_str(), Wide(WriteBytes(Path("whole.jpg"), whole)).c_str()));
  std::vector<uint8_t> before = FileBytes(path_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(AppendImageFileToTiff(writer_, wide_.c_str(), Wide(WriteBytes(Path("forged.jpg"), forged)).c_str()));
  // The forged header declares 900 million pixels. The time bound catches an append that works
  // through them before refusing.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(AppendImageFileToTiff(writer_, wide_.c_str(), Wide(WriteBytes(Path("cut.jpg"), cut)).c_str()));
  EXPECT_EQ(FileBytes(path_), before);
  writer_.Close();
  EXPECT_EQ(ReadTiffPages(path_).size(), 1u);
}

// libtiff's complaints about a file that is no TIFF, and the decoder's
// about a damaged JPEG (which is no page), stay off the caller's standard
// error.
TEST_F(TiffWriterTest, NothingIsSaidOnStandardError) {
  std::string text = Path("text.tif"), cut = Path("cut.jpg");
  std::ofstream(text, std::ios::binary) << "this is no TIFF at all, only some words";
  ASSERT_TRUE(cv::imwrite(cut, Colour(20, 10, cv::Scalar(0, 0, 255))));
  // Read before the file is opened for writing, since that empties it. Four bytes are then left
  // off: the end marker and the last two bytes before it.
  std::vector<uint8_t> whole = FileBytes(cut);
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                             static_cast<std::streamsize>(whole.size() - 4));
  std::string said = ck_test::StandardErrorOf(Path("stderr.txt"), [&] {
    EXPECT_FALSE(AppendTiffPage(Colour(8, 8, cv::Scalar(1, 2, 3)), writer_, Wide(text).c_str(), 0));
    // Open refuses a writer that already holds a file, so this also shows that the failed append
    // above left writer_ closed.
    ASSERT_NO_FATAL_FAILURE(OpenFile("quiet.tif"));
    EXPECT_FALSE(AppendImageFileToTiff(writer_, wide_.c_str(), Wide(cut).c_str()));
  });
  EXPECT_EQ(said, "");
}

TEST_F(TiffWriterTest, WindowsPathsAreTranslated) {
  std::string host = w32::ToHostPath(std::string_view("C:\\tiffs"));
  // create_directories returns false when the folder is already there, so an existing folder is
  // accepted too.
  ASSERT_TRUE(std::filesystem::create_directories(host) || FileExists(host));
  TiffPageWriter writer;
  // Wide literals are used because Wide copies byte by byte and would break up the non-ASCII name.
  ASSERT_TRUE(writer.Open(L"C:\\tiffs\\页面.tif"));
  EXPECT_TRUE(AppendTiffPage(Colour(8, 8, cv::Scalar(1, 2, 3)), writer, L"C:\\tiffs\\页面.tif", 0));
  writer.Close();
  EXPECT_EQ(ReadTiffPages(host + "/页面.tif").size(), 1u);
}

}  // namespace

namespace {

TEST(PackBlackBitsTest, MatchesThePlainRuleForEveryValueAndPlace) {
  // Each grey value at each of the eight places of a byte, and odd widths.
  std::vector<uint8_t> grey(8 * 256 + 13);  // sixteens, one eight and a tail
  // At a fixed place in the byte, going on by 8 adds 8 * 37 + 1 = 297, which is odd, so 256 steps
  // reach all 256 values. Without the i / 8 term the step would be 296 and reach only 32 of them.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i * 37 + i / 8) & 0xFF);
  // The widths give a long run with a tail of 5, one with no tail, one byte plus a pixel, and a
  // lone pixel.
  for (int width : {static_cast<int>(grey.size()), 2048, 9, 1}) {
    std::vector<uint8_t> packed(static_cast<size_t>(width + 7) / 8, 0xAA);
    mvcam::PackBlackBits(grey.data(), width, packed.data());
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is in byte 1 at shift 7 - 2 = 5.
      bool black = (packed[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(black, grey[static_cast<size_t>(x)] < 125) << width << " " << x;
    }
    // A width that is a multiple of 8 has no padding, and the mask would then cover real pixels.
    // For width 9 it is 0xFF >> 1 = 0x7F, the seven unused bits.
    if (width % 8) {
      EXPECT_EQ(packed.back() & (0xFF >> (width % 8)), 0);  // white padding
    }
  }
}

}  // namespace
