/*
 * Loads the built libPicConversion.so, calls its saveImage entry point on real files and checks
 * both the files and the journal lines. Each test writes its script before loading the library.
 * saveImage returns nothing, so the journal is the only place where success or failure shows.
 */
#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using SaveImageFn = void (*)(const char*, const char*);

// A 2 x 2 24-bit BMP.
void WriteBmp(const std::string& path) {
  // 54 bytes of headers and 16 of pixels make the 70 in the size field. Each row has 2 x 3 = 6
  // bytes of colour and 2 of padding, because BMP rows are multiples of four.
  const unsigned char bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                               1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
}

// A missing or shorter file gives fewer than n bytes, so a comparison fails instead of reading
// padding.
std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(&s[0], static_cast<std::streamsize>(n));
  return s.substr(0, static_cast<size_t>(in.gcount()));
}

}  // namespace

TEST(PicConversion, ResavesInTheFormatOfTheDestination) {
  ck_test::ScriptAndJournal files("PICCONVERSION_SCRIPT", "PICCONVERSION_JOURNAL_UNUSED", "conv");
  files.WriteScript("journal = " + files.dir() + "/journal.txt\n");
  ck_test::Library lib(ck_test::BinDir() + "/libPicConversion.so");
  auto saveImage = lib.Get<SaveImageFn>("saveImage");
  ASSERT_NE(saveImage, nullptr);
  std::string src = files.dir() + "/a.bmp";
  WriteBmp(src);
  saveImage(src.c_str(), (files.dir() + "/a.jpg").c_str());
  saveImage(src.c_str(), (files.dir() + "/a.png").c_str());
  // Source and destination are the same file here; the "BM" check below shows that it is still a
  // bitmap afterwards.
  saveImage(src.c_str(), src.c_str());
  // The source doesn't exist, which gives the fourth journal line its "failed".
  saveImage((files.dir() + "/none.bmp").c_str(), (files.dir() + "/none.jpg").c_str());
  EXPECT_EQ(Head(files.dir() + "/a.jpg", 2), "\xFF\xD8");
  EXPECT_EQ(Head(files.dir() + "/a.png", 4), "\x89PNG");
  EXPECT_EQ(Head(src, 2), "BM");
  auto lines = files.JournalLinesStartingWith("saveImage");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "saveImage " + src + " " + files.dir() + "/a.jpg ok");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 6), "failed");
}

TEST(PicConversion, MissingEntryPointIsNotFound) {
  ck_test::ScriptAndJournal files("PICCONVERSION_SCRIPT", "PICCONVERSION_JOURNAL_UNUSED", "conv");
  files.WriteScript("missing = saveImage\n");
  ck_test::Library lib(ck_test::BinDir() + "/libPicConversion.so");
  EXPECT_EQ(lib.Get<SaveImageFn>("saveImage"), nullptr);
}
