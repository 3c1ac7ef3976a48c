// The image a page stores: the resolution rule, and the resampled copy's
// private folder, which lives exactly as long as the source object.
#include <sys/stat.h>

#include "convert_test_util.h"
#include "image_to_ofd_source.h"

namespace {

using namespace convert_test;

TEST(ImagePageSourceTarget, RatioRule) {
  // Expected targets are dpi times ratio over 100, cut down to a whole number and never below 75:
  // 300 at 33.3 gives 99.9, so 99, while 96 at 10 gives 9.6, so 75.
  struct Case {
    int dpi;
    float ratio;
    int target;
  } const cases[] = {
      {300, 100.0f, 300}, {300, 50.0f, 150}, {300, 33.3f, 99}, {96, 10.0f, 75},
      {300, -20.0f, 75},  {96, 99.0f, 95},   {600, 12.5f, 75}, {600, 13.0f, 78},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImagePageSource::TargetDpi(c.dpi, c.ratio), c.target) << c.dpi << " dpi at " << c.ratio;
}

TEST(ImagePageSourceCopy, LivesInAPrivateFolderRemovedAfterwards) {
  const std::string tmp = ck_test::MakeTempDir("tmp");
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("HOME", ck_test::MakeTempDir("home").c_str(), 1);
  const std::string src = ck_test::MakeTempDir("src") + "/page.jpg";
  ASSERT_TRUE(MakeImage(src, 600, 800, 200));
  // Declared outside the block so the path outlives the source object and can be checked after its
  // destructor has run.
  std::string folder;
  {
    ImagePageSource source(src, 50.0f);
    ASSERT_TRUE(source.Ready());
    ASSERT_NE(source.StoredFile(), src);
    folder = source.StoredFile().substr(0, source.StoredFile().rfind('/'));
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    EXPECT_EQ(folder.rfind(tmp + "/pemdarconvert-", 0), 0u) << folder;
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ImageFacts(source.StoredFile()), "300 400 100");
    // Sizes round to the nearest millimetre: 300 pixels at 100 dpi are 76.2 mm, 400 are 101.6 mm.
    EXPECT_EQ(source.WidthMM(), 76);
    EXPECT_EQ(source.HeightMM(), 102);
  }
  EXPECT_FALSE(ck_test::PathExists(folder));
}

}  // namespace
