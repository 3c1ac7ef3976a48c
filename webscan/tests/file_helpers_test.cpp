/*
 * Checks the file helpers against real files, folders and symbolic links. Host maps a Windows path
 * to the host path, so a test builds its scene with POSIX calls, hands the Windows spelling to the
 * helper and then looks at the disk again. The C: drive outlives a single test, so fixed folder
 * names may already exist when a test starts; the setup calls mkdir without checking its result.
 */
#include "file_helpers.h"

#include <w32/path.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace velmora {
namespace {

std::string Host(const char* windowsPath) { return w32::ToHostPath(std::string(windowsPath)); }

void Touch(const std::string& host, const std::string& text = "x") {
  std::ofstream(host, std::ios::binary) << text;
}

TEST(MakeUUIDName, KeepsDriveFolderAndExtension) {
  char out[1024];
  ASSERT_EQ(MakeUUIDName("C:\\VMTemp\\a.jpg", out), 0);
  // The pattern is case-sensitive: the third group is lower-case hex while the others are
  // upper-case.
  EXPECT_TRUE(std::regex_match(
      out, std::regex(R"(C:\\VMTemp\\[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.jpg)")))
      << out;
  EXPECT_EQ(MakeUUIDName("C:\\VMTemp\\a.jpeg", out), 0);
  EXPECT_EQ(std::string(out).substr(std::string(out).size() - 5), ".jpeg");
  // The extension with its dot may take five characters: .jpeg passes, and .jpeg2 with six gives
  // -2.
  EXPECT_EQ(MakeUUIDName("C:\\VMTemp\\a.jpeg2", out), -2);
  char first[1024], second[1024];
  MakeUUIDName("C:\\x\\b", first);
  MakeUUIDName("C:\\x\\b", second);
  EXPECT_STRNE(first, second);
}

TEST(IsPictureFile, ExactLowerCaseExtensions) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"C:\\a.jpg", true},  {L"C:\\a.tiff", true}, {L"C:\\a.png", true}, {L"C:\\a.bmp", true},
      {L"C:\\a.tif", true},  {L"C:\\a.JPG", false}, {L"C:\\a.jpeg", false}, {L"png", true},
      {L"C:\\a.pdf", false}, {L"C:\\a.", false}};
  // The bare name png counts as a picture, so no dot is required before the ending.
  for (const auto& [path, expected] : cases) EXPECT_EQ(IsPictureFile(path), expected) << path;
}

TEST(DeleteFolderTree, RemovesContentsButNotWhatLinksPointAt) {
  EXPECT_EQ(DeleteFolderTree("C:\\missing"), -1);
  mkdir(Host("C:\\keep").c_str(), 0755);
  Touch(Host("C:\\keep\\target.txt"), "precious");
  mkdir(Host("C:\\gone").c_str(), 0755);
  mkdir(Host("C:\\gone\\sub").c_str(), 0755);
  Touch(Host("C:\\gone\\sub\\a.jpg"));
  symlink(Host("C:\\keep").c_str(), Host("C:\\gone\\dirlink").c_str());
  symlink(Host("C:\\keep\\target.txt").c_str(), Host("C:\\gone\\sub\\filelink").c_str());
  EXPECT_EQ(DeleteFolderTree("C:\\gone"), 0);
  struct stat st;
  // lstat does not follow links, so a leftover link would be noticed too.
  EXPECT_NE(lstat(Host("C:\\gone").c_str(), &st), 0);
  std::ifstream kept(Host("C:\\keep\\target.txt"));
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "precious");
}

TEST(ListFilesRecursive, ListsFilesDepthFirstAndSkipsEmptyFoldersAndFolderLinks) {
  std::filesystem::remove_all(Host("C:\\list"));  // an earlier round of the run left its files
  mkdir(Host("C:\\list").c_str(), 0755);
  mkdir(Host("C:\\list\\empty").c_str(), 0755);
  mkdir(Host("C:\\list\\empty\\deeper").c_str(), 0755);
  std::vector<std::wstring> files;
  ListFilesRecursive(L"C:\\list", &files);
  EXPECT_TRUE(files.empty());
  mkdir(Host("C:\\elsewhere").c_str(), 0755);
  Touch(Host("C:\\elsewhere\\hidden.jpg"));
  symlink(Host("C:\\elsewhere").c_str(), Host("C:\\list\\link").c_str());
  Touch(Host("C:\\list\\empty\\deeper\\one.jpg"));
  ListFilesRecursive(L"C:\\list", &files);
  // hidden.jpg is not among the two, because the folder behind the link is not entered.
  ASSERT_EQ(files.size(), 2u);  // the file, and the link itself as an entry
  bool sawDeep = false;
  for (const auto& f : files) sawDeep = sawDeep || f == L"C:\\list\\empty\\deeper\\one.jpg";
  EXPECT_TRUE(sawDeep);
}

TEST(GetFileSizeKB, UsesTheWholeSizeAndCaps) {
  std::string sparse = Host("C:\\big.bin");
  // ftruncate sets the length without writing data, so the large file costs hardly any disk space.
  int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const off_t size = 4100000000LL;  // past 4 GiB: the low 32 bits alone would be small
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  // 4100000000 / 1024 is 4003906 with the fraction dropped; the size itself is above 2147483647,
  // the largest signed 32-bit value.
  EXPECT_EQ(GetFileSizeKB(L"C:\\big.bin"), static_cast<int>(size / 1024));
  Touch(Host("C:\\small.bin"), std::string(2047, 'a'));
  // 2047 bytes are one byte short of 2 KB and round down to 1.
  EXPECT_EQ(GetFileSizeKB(L"C:\\small.bin"), 1);
  EXPECT_EQ(GetFileSizeKB(L"C:\\nothing.bin"), -1);
}

TEST(CreateFolderOfFile, MakesTheFolderOnce) {
  EXPECT_EQ(CreateFolderOfFile("C:\\made\\deep\\pic.jpg"), 0);
  struct stat st;
  EXPECT_EQ(stat(Host("C:\\made\\deep").c_str(), &st), 0);
  // A folder that already exists counts as success.
  EXPECT_EQ(CreateFolderOfFile("C:\\made\\deep\\pic.jpg"), 0);
}

}  // namespace
}  // namespace velmora
