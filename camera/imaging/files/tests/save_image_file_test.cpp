// SaveImageFile picks the codec library's writer by extension.
#include "imaging/files/save_image_file.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <ck_test/test_env.h>

#include <string>

#include "tiff_read_back.h"

namespace {

using mvcam::SaveImageFile;
using mvcam_test::FileExists;

// Each test saves a small picture under a name in the fixture's temporary folder, then checks both
// the returned bool and what is on disk. Wide turns each byte into one wide character, which suits
// the plain ASCII names used here.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class SaveImageFileTest : public ::testing::Test {
 protected:
  std::string dir_ = ck_test::MakeTempDir("save");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  cv::Mat picture_ = cv::Mat(24, 40, CV_8UC3, cv::Scalar(10, 120, 230));
};

TEST_F(SaveImageFileTest, WritesEveryFormatTheLibraryWrites) {
  // The last two entries show that the case of the extension does not matter.
  for (const char* ext : {"bmp", "dib", "jpg", "jpeg", "jpe", "png", "tif", "tiff", "ppm", "pnm", "ras", "sr",
                          "BMP", "Png"}) {
    std::string path = Path(std::string("p.") + ext);
    EXPECT_TRUE(SaveImageFile(Wide(path).c_str(), picture_)) << ext;
    cv::Mat back = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_EQ(back.size(), picture_.size()) << ext;
    // The margin of 4 allows for the lossy JPEG formats; index 2 is red in OpenCV's channel order.
    EXPECT_NEAR(back.at<cv::Vec3b>(10, 10)[2], 230, 4) << ext;
  }
  cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(99));
  EXPECT_TRUE(SaveImageFile(Wide(Path("g.pgm")).c_str(), grey));
}

// An unknown, missing or bare extension must leave no file behind. The last three calls cover a
// null path, an empty picture and a folder that does not exist.
TEST_F(SaveImageFileTest, RefusesWhatItCannotWrite) {
  for (const char* name : {"p.gif", "p.tga", "p.pcx", "noextension", "p."}) {
    std::string path = Path(name);
    EXPECT_FALSE(SaveImageFile(Wide(path).c_str(), picture_)) << name;
    EXPECT_FALSE(FileExists(path)) << name;
  }
  EXPECT_FALSE(SaveImageFile(nullptr, picture_));
  EXPECT_FALSE(SaveImageFile(Wide(Path("empty.png")).c_str(), cv::Mat()));
  EXPECT_FALSE(SaveImageFile(Wide(Path("no/dir.png")).c_str(), picture_));
}

}  // namespace
