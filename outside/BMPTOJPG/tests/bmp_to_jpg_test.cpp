// The converter as TDLA32 calls it: through dlopen, on a photo bitmap.
#include "card_photo.h"

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using BToJFn = int (*)(const char*, const char*);

// A missing file gives an empty vector, which the size assertion in the test then reports.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(BToJ, WritesAJpegOfThePhotoAndRefusesWhatIsNoBitmap) {
  ck_test::Library lib(ck_test::BinDir() + "/libBMPTOJPG.so");
  ASSERT_TRUE(lib.ok()) << lib.error();
  auto convert = lib.Get<BToJFn>("BToJ");
  ASSERT_NE(convert, nullptr);
  std::string dir = ck_test::MakeTempDir("bj");
  std::vector<uint8_t> bmp = card_photo::ToBitmapFile(card_photo::SamplePicture(2));
  // The temporary stream is destroyed at the end of this statement, so the bitmap is flushed and
  // closed before the converter opens it.
  std::ofstream(dir + "/a.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());

  ASSERT_EQ(convert((dir + "/a.bmp").c_str(), (dir + "/a.jpg").c_str()), 1);
  std::vector<uint8_t> jpg = ReadAll(dir + "/a.jpg");
  ASSERT_GT(jpg.size(), 3u);
  // FF D8 is the start-of-image marker that opens a JPEG stream.
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, cs = 0;
  EXPECT_EQ(tjDecompressHeader3(tj, jpg.data(), jpg.size(), &w, &h, &sub, &cs), 0);
  tjDestroy(tj);
  // The sample is 34 by 42 cells of 3 pixels, so the size must come through as 102 by 126.
  EXPECT_EQ(w, 102);
  EXPECT_EQ(h, 126);

  // These twelve bytes are shorter than the 54-byte bitmap header. The missing file and the null
  // paths below must also answer 0 and not crash.
  std::ofstream(dir + "/bad.bmp") << "not a bitmap";
  EXPECT_EQ(convert((dir + "/bad.bmp").c_str(), (dir + "/b.jpg").c_str()), 0);
  EXPECT_EQ(convert((dir + "/none.bmp").c_str(), (dir + "/c.jpg").c_str()), 0);
  EXPECT_EQ(convert(nullptr, nullptr), 0);
}

}  // namespace
