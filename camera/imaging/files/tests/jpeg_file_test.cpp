// WriteJpegFile: what the file carries, and what it refuses.
#include "imaging/files/jpeg_file.h"

#include <gtest/gtest.h>
#include <w32/path.h>

#include <opencv2/imgcodecs.hpp>

#include <ck_test/test_env.h>

#include <filesystem>
#include <string>

#include "file_size_limit.h"
#include "tiff_read_back.h"

namespace {

using mvcam::WriteJpegFile;
using mvcam_test::FileBytes;
using mvcam_test::FileExists;

// Bytes are widened one by one without decoding, so the test with Chinese names uses wide literals
// instead.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Offset of the first marker `code` (FF code) in a JPEG file, or npos.
size_t FindMarker(const std::vector<uint8_t>& file, uint8_t code) {
  // A plain byte scan is enough for frame markers in the coded picture data, where an FF data byte
  // is followed by a stuffed 00. Writing the bound as i + 1 also keeps an empty file from wrapping
  // round.
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == code) return i;
  return std::string::npos;
}

// First luminance entry of libjpeg's standard table (16) at a quality.
int ScaledFirstEntry(int quality) {
  // This repeats libjpeg's integer scaling: quality 75 gives scale 50 and entry 850 / 100 = 8,
  // quality 10 gives scale 500 and entry 80. The quality must not be 0, as it is a divisor.
  int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  int v = (16 * scale + 50) / 100;
  // Baseline tables hold 8-bit entries and 0 is not allowed, hence the range 1 to 255.
  return v < 1 ? 1 : v > 255 ? 255 : v;
}

// GoogleTest builds a new fixture for each test, so MakeTempDir runs once per test.
class JpegFileTest : public ::testing::Test {
 protected:
  std::string dir_ = ck_test::MakeTempDir("jpg");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
};

TEST_F(JpegFileTest, CarriesDensityUnitDpiAndQuality) {
  cv::Mat picture(48, 64, CV_8UC3, cv::Scalar(30, 90, 200));
  // The values lie on both sides of 50, where the scaling formula changes. Each round writes over
  // the file of the one before.
  for (int quality : {10, 60, 75, 95}) {
    std::string path = Path("d.jpg");
    std::string written;
    ASSERT_TRUE(WriteJpegFile(picture, written, Wide(path).c_str(), 300, 240, quality));
    EXPECT_EQ(written, path);
    std::vector<uint8_t> file = FileBytes(path);
    // The start marker, the APP0 marker and its length take 2 bytes each, so the identifier begins
    // at 6. Its 5 bytes and a 2-byte version put the density unit at 13, followed by the two
    // densities, high byte first: 300 is 1 x 256 + 44.
    ASSERT_EQ(std::string(file.begin() + 6, file.begin() + 10), "JFIF");
    EXPECT_EQ(file[13], 1);                          // dots per inch
    EXPECT_EQ(file[14] * 256 + file[15], 300);
    EXPECT_EQ(file[16] * 256 + file[17], 240);
    size_t dqt = FindMarker(file, 0xDB);
    ASSERT_NE(dqt, std::string::npos);
    // The marker, the 2-byte length and the byte with precision and table number come before the
    // first entry.
    EXPECT_EQ(file[dqt + 5], ScaledFirstEntry(quality)) << quality;
    EXPECT_NE(FindMarker(file, 0xC0), std::string::npos);  // baseline frame
    // FF C2 would mark a progressive frame.
    EXPECT_EQ(FindMarker(file, 0xC2), std::string::npos);
  }
}

TEST_F(JpegFileTest, ChannelOrderSurvivesAndGreyStaysGrey) {
  cv::Mat picture(32, 32, CV_8UC3, cv::Scalar(0, 0, 255));          // red
  picture(cv::Rect(16, 0, 16, 32)).setTo(cv::Scalar(255, 0, 0));   // blue
  std::string path = Path("rb.jpg"), written;
  ASSERT_TRUE(WriteJpegFile(picture, written, Wide(path).c_str(), 96, 96, 90));
  cv::Mat back = cv::imread(path, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.type(), CV_8UC3);
  // Both samples lie well away from the colour edge at column 16, where JPEG's coarser colour
  // sampling can blur. Swapped channels would exchange the two results.
  cv::Vec3b red = back.at<cv::Vec3b>(16, 4), blue = back.at<cv::Vec3b>(16, 28);
  EXPECT_GT(red[2], 240);
  EXPECT_LT(red[0], 15);
  EXPECT_GT(blue[0], 240);
  EXPECT_LT(blue[2], 15);

  cv::Mat grey(20, 30, CV_8UC1, cv::Scalar(123));
  ASSERT_TRUE(WriteJpegFile(grey, written, Wide(path).c_str(), 96, 96, 90));
  // IMREAD_UNCHANGED keeps the file's own channel count, so a grey file stored as colour would
  // show.
  back = cv::imread(path, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.type(), CV_8UC1);
  EXPECT_NEAR(back.at<uint8_t>(10, 10), 123, 2);
  std::vector<uint8_t> file = FileBytes(path);
  size_t sof = FindMarker(file, 0xC0);
  // The marker, length, precision, height and width fill bytes 0 to 8 of the frame header.
  EXPECT_EQ(file[sof + 9], 1);  // one component
}

TEST_F(JpegFileTest, RowsOfAViewAreWrittenFromTheTop) {
  cv::Mat big(40, 40, CV_8UC1, cv::Scalar(0));
  big(cv::Rect(0, 0, 40, 10)).setTo(255);
  // The view's rows are 20 bytes long but start 40 bytes apart, so a writer that took them as one
  // block would pick up pixels outside the view.
  cv::Mat view = big(cv::Rect(5, 0, 20, 30));  // not continuous
  std::string path = Path("view.jpg"), written;
  ASSERT_TRUE(WriteJpegFile(view, written, Wide(path).c_str(), 96, 96, 95));
  cv::Mat back = cv::imread(path, cv::IMREAD_GRAYSCALE);
  ASSERT_EQ(back.size(), cv::Size(20, 30));
  // Row 2 lies in the white band and row 25 below it; a picture written upside down would fail
  // both checks.
  EXPECT_GT(back.at<uint8_t>(2, 10), 240);
  EXPECT_LT(back.at<uint8_t>(25, 10), 15);
}

TEST_F(JpegFileTest, RefusesPicturesItCannotWrite) {
  std::string path = Path("no.jpg"), written = "unchanged";
  std::wstring wide = Wide(path);
  EXPECT_FALSE(WriteJpegFile(cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(1)), written, wide.c_str(), 96, 96, 75));
  EXPECT_FALSE(WriteJpegFile(cv::Mat(8, 8, CV_8UC2, cv::Scalar::all(1)), written, wide.c_str(), 96, 96, 75));
  EXPECT_FALSE(WriteJpegFile(cv::Mat(8, 8, CV_16UC3, cv::Scalar::all(1)), written, wide.c_str(), 96, 96, 75));
  EXPECT_FALSE(WriteJpegFile(cv::Mat(), written, wide.c_str(), 96, 96, 75));
  EXPECT_FALSE(WriteJpegFile(cv::Mat(8, 8, CV_8UC3), written, nullptr, 96, 96, 75));
  // A refusal must leave the caller's string alone and create no file.
  EXPECT_EQ(written, "unchanged");
  EXPECT_FALSE(FileExists(path));
}

TEST_F(JpegFileTest, FailedWritesLeaveNoFile) {
  cv::Mat picture(8, 8, CV_8UC3, cv::Scalar::all(5));
  std::string written;
  // The folder does not exist, so the file cannot be created.
  std::string missing = Path("none/x.jpg");
  EXPECT_FALSE(WriteJpegFile(picture, written, Wide(missing).c_str(), 96, 96, 75));
  EXPECT_FALSE(FileExists(missing));

  // Noise compresses badly, so the JPEG far exceeds the 2000 bytes allowed below and the write
  // fails partway. The limit ends with its block.
  cv::Mat noise(400, 400, CV_8UC3);
  cv::randu(noise, 0, 255);
  std::string path = Path("full.jpg");
  {
    mvcam_test::FileSizeLimit limit(2000);
    EXPECT_FALSE(WriteJpegFile(noise, written, Wide(path).c_str(), 96, 96, 95));
  }
  EXPECT_FALSE(FileExists(path));
}

TEST_F(JpegFileTest, WindowsAndChinesePaths) {
  std::string host = w32::ToHostPath(std::string_view("C:\\照片"));
  // The folder has to exist beforehand, as the writer does not create a missing one.
  std::filesystem::create_directories(host);
  std::string written;
  ASSERT_TRUE(WriteJpegFile(cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(5)), written, L"C:\\照片\\第一页.jpg", 96, 96,
                            75));
  // The caller gets the path back in its Windows form, while the file itself lies under the host
  // folder.
  EXPECT_EQ(written, "C:\\照片\\第一页.jpg");
  EXPECT_TRUE(FileExists(host + "/第一页.jpg"));
}

}  // namespace
