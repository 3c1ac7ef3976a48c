// The file step of the capture pipeline: the dispatch by extension and what
// each written file holds, read back with the image libraries and poppler.
#include "api/pipeline/save_frame_to_file.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ck_test/test_env.h>
#include <dirent.h>

#include <filesystem>
#include <set>
#include <string>

#include "api/frame/error_codes.h"
#include "page_files.h"

namespace {

using namespace mvcam_test;
using mvcam::DeviceSettings;
using mvcam::SaveFrameToFile;

// Gives a fresh copy on each call, so a test that changes its settings cannot affect another.
DeviceSettings Defaults() {
  DeviceSettings settings;
  mvcam::ResetDeviceSettings(settings);
  return settings;
}

// Names that start with a dot are skipped, which covers the folder's own two entries. The set
// makes listings comparable whatever order the system returns them in; a folder that cannot be
// opened gives an empty set.
std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Each test writes into its own folder and starts from a three-channel 640 x 480 page.
class SaveFrameToFileTest : public ::testing::Test {
 protected:
  std::string dir_ = ck_test::MakeTempDir("save");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  cv::Mat colour_ = ColourPage(640, 480, "Capture 42");
};

// Extensions match in either case, as the JPG and TIFF rows show. A known type without an encoder
// and an unknown type have different codes, and neither may leave a file.
TEST_F(SaveFrameToFileTest, DispatchesEveryTypeOfTheTable) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"page.jpg", 0},    {"page.JPG", 0},    {"page.jpeg", 0},  {"page.bmp", 0},    {"page.png", 0},
      {"page.ras", 0},    {"page.tif", 0},    {"page.TIFF", 0},  {"page.pdf", 0},
      // Types of the table that the image writer has no encoder for.
      {"page.gif", 602},  {"page.tga", 602},  {"page.pcx", 602},
      // No extension, or one that names no image.
      {"page", 600},      {"page.txt", 600},  {"page.doc", 600}, {"page.avi", 600}, {"page.xyz", 600},
  };
  for (const Case& c : cases) {
    std::string path = Path(c.name);
    EXPECT_EQ(SaveFrameToFile(Wide(path).c_str(), colour_, Defaults()), c.code) << c.name;
    EXPECT_EQ(FileExists(path), c.code == 0) << c.name;
  }
  EXPECT_EQ(cv::imread(Path("page.png")).size(), colour_.size());
  EXPECT_EQ(cv::imread(Path("page.bmp")).size(), colour_.size());
  EXPECT_EQ(cv::imread(Path("page.ras")).size(), colour_.size());
}

TEST_F(SaveFrameToFileTest, FolderOfThePathIsMadeOrTheStepFails) {
  // Three folder levels are absent here, so the step must make the whole chain and not just the
  // last one.
  std::string nested = Path("a/b/c/page.png");
  EXPECT_EQ(SaveFrameToFile(Wide(nested).c_str(), colour_, Defaults()), 0);
  EXPECT_TRUE(FileExists(nested));
  // A file stands where the folder should be.
  std::string blocker = Path("blocker");
  // The step needs an extension to write at all, so the blocking file is saved as a PNG and then
  // renamed to the bare folder name.
  ASSERT_EQ(SaveFrameToFile(Wide(blocker + ".png").c_str(), colour_, Defaults()), 0);
  ASSERT_EQ(std::rename((blocker + ".png").c_str(), blocker.c_str()), 0);
  EXPECT_EQ(SaveFrameToFile(Wide(blocker + "/page.png").c_str(), colour_, Defaults()), mvcam::err::kFolderNotMade);
  // A null path ends with the same code as a folder that cannot be made.
  EXPECT_EQ(SaveFrameToFile(nullptr, colour_, Defaults()), mvcam::err::kFolderNotMade);
}

TEST_F(SaveFrameToFileTest, WindowsPathsReachTheirFiles) {
  // C: lies under the test's W32_ROOT.
  EXPECT_EQ(SaveFrameToFile(L"C:\\out\\page.JPG", colour_, Defaults()), 0);
  // The drive letter becomes a lower-case folder and backslashes become slashes, while the file
  // name keeps its case.
  EXPECT_TRUE(FileExists(ck_test::RootDir() + "/c/out/page.JPG"));
}

TEST_F(SaveFrameToFileTest, JpegCarriesTheSlotResolutionAndQuality) {
  DeviceSettings settings = Defaults();
  // The two resolutions differ so that swapped axes would be noticed.
  settings.xDpi = 300;
  settings.yDpi = 150;
  std::string low = Path("low.jpg"), high = Path("high.jpg");
  settings.jpegQuality = 20;
  ASSERT_EQ(SaveFrameToFile(Wide(low).c_str(), colour_, settings), 0);
  settings.jpegQuality = 95;
  ASSERT_EQ(SaveFrameToFile(Wide(high).c_str(), colour_, settings), 0);
  std::string bytes = ReadText(high);
  ASSERT_GT(bytes.size(), 20u);
  // The start marker, segment marker and segment length take two bytes each, so the JFIF name
  // begins at byte 6. The unit follows at 13 and the two densities at 14 and 16.
  ASSERT_EQ(bytes.substr(6, 4), "JFIF");
  EXPECT_EQ(bytes[13], 1);  // dots per inch
  // Densities are stored high byte first: 300 is 1 x 256 + 44. The casts matter because a signed
  // char would read the byte 150 as -106.
  EXPECT_EQ((static_cast<uint8_t>(bytes[14]) << 8) | static_cast<uint8_t>(bytes[15]), 300);
  EXPECT_EQ((static_cast<uint8_t>(bytes[16]) << 8) | static_cast<uint8_t>(bytes[17]), 150);
  // Both files hold the same picture, so only the quality setting can explain the smaller size.
  EXPECT_LT(ReadText(low).size(), bytes.size());
}

TEST_F(SaveFrameToFileTest, TiffIsANewSinglePageAtFixedSettings) {
  DeviceSettings settings = Defaults();
  // These values differ from the 200 dpi expected in the file, which shows that the TIFF step does
  // not take its resolution from the slot.
  settings.xDpi = settings.yDpi = 300;
  settings.jpegQuality = 80;
  std::string tif = Path("page.tif");
  ASSERT_EQ(SaveFrameToFile(Wide(tif).c_str(), colour_, settings), 0);
  // Saving twice to one path tells replacing from appending: an appended page would make the count
  // 2.
  ASSERT_EQ(SaveFrameToFile(Wide(tif).c_str(), colour_, settings), 0);
  std::vector<TiffPage> pages = ReadTiff(tif);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].xResolution, 200.0f);
  EXPECT_EQ(pages[0].yResolution, 200.0f);
  EXPECT_EQ(pages[0].compression, 7);  // JPEG
  EXPECT_EQ(pages[0].samplesPerPixel, 3);

  settings.colorMode = 2;
  cv::Mat text = TextPage(600, 300, "Black 7");
  ASSERT_EQ(SaveFrameToFile(Wide(tif).c_str(), text, settings), 0);
  pages = ReadTiff(tif);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].compression, 4);  // CCITT Group 4
  EXPECT_EQ(pages[0].bitsPerSample, 1);
  cv::Mat grey;
  cv::cvtColor(pages[0].picture, grey, cv::COLOR_BGR2GRAY);
  // The page has only pure black and white and Group 4 is lossless, so not one pixel may differ.
  // Swapped black and white would give 1.0.
  EXPECT_EQ(InkMismatch(grey, text), 0.0);

  // A colour mode the page writer has no kind for: the file that was there
  // stays as it was, and nothing else is left in the folder.
  settings.colorMode = 5;
  // The listing is taken just before the failing call, so a leftover temporary file would show as
  // an extra name.
  const std::set<std::string> before = FilesIn(dir_);
  EXPECT_EQ(SaveFrameToFile(Wide(tif).c_str(), colour_, settings), mvcam::err::kTiffPageNotWritten);
  EXPECT_EQ(ReadTiff(tif).size(), 1u);
  EXPECT_EQ(FilesIn(dir_), before);
  // The same failure where no earlier file exists must not leave a new, empty one.
  const std::string fresh = Path("fresh.tif");
  EXPECT_EQ(SaveFrameToFile(Wide(fresh).c_str(), colour_, settings), mvcam::err::kTiffPageNotWritten);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(SaveFrameToFileTest, PdfPageIsThePictureInPointsWithoutTemporaryFiles) {
  if (!HavePopplerTools()) GTEST_SKIP() << "poppler-utils not installed";
  std::string tmp = ck_test::MakeTempDir("tmp");
  // Both variables point at an empty folder before the first save, so any temporary file left
  // there can be seen at the end.
  setenv("TMP", tmp.c_str(), 1);
  setenv("TEMP", tmp.c_str(), 1);
  DeviceSettings settings = Defaults();
  std::string colourPdf = Path("colour.pdf");
  ASSERT_EQ(SaveFrameToFile(Wide(colourPdf).c_str(), colour_, settings), 0);
  std::vector<PdfPage> pages = ReadPdf(colourPdf);
  ASSERT_EQ(pages.size(), 1u);
  // One pixel becomes one point, so the page measures the same as the picture.
  EXPECT_EQ(pages[0].widthPoints, 640);
  EXPECT_EQ(pages[0].heightPoints, 480);
  std::vector<PdfImage> images = PdfImages(colourPdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].filter, "DCTDecode");

  settings.colorMode = 2;
  // 1001 is no multiple of 8: a one-bit row needs 126 bytes, the last holding a single pixel.
  // Wrong padding would skew the rows and show up as mismatched ink.
  cv::Mat text = TextPage(1001, 333, "Odd 1001");
  std::string bwPdf = Path("bw.pdf");
  ASSERT_EQ(SaveFrameToFile(Wide(bwPdf).c_str(), text, settings), 0);
  pages = ReadPdf(bwPdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].widthPoints, 1001);
  EXPECT_EQ(pages[0].heightPoints, 333);
  images = PdfImages(bwPdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].bitsPerComponent, 1);
  EXPECT_EQ(InkMismatch(pages[0].grey, text), 0.0);
  // This corner lies outside both text and bar, so it must be white paper.
  EXPECT_EQ(pages[0].grey.at<uint8_t>(5, 5), 255);

  EXPECT_TRUE(FilesIn(tmp).empty());
  // ReadPdf deletes its rendered pages, so only the two saved files may remain.
  EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"bw.pdf", "colour.pdf"}));
  // The environment belongs to the whole process and would otherwise reach later tests.
  unsetenv("TMP");
  unsetenv("TEMP");
}

TEST_F(SaveFrameToFileTest, PdfPathBeyondItsBufferIsALibraryError) {
  // Each folder name is 120 characters, short enough for common file systems, so only the total
  // length is unusual.
  std::string folder = Path(std::string(120, 'f')) + "/" + std::string(120, 'g');
  std::string longPath = folder + "/page.pdf";
  ASSERT_GT(longPath.size(), 260u);
  EXPECT_EQ(SaveFrameToFile(Wide(longPath).c_str(), colour_, Defaults()), mvcam::err::kPdfLibraryError);
  EXPECT_FALSE(FileExists(longPath));
}

}  // namespace
