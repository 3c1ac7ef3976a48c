/*
 * Checks path translation in both directions. Drive Z: stands for the host's root folder, while C:
 * and D: are the folders c and d under W32Root(). The first test runs a table through ToHostPath,
 * including relative and UTF-8 names; the second goes back to Windows form and then joins both
 * directions.
 */
#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Path, WindowsPathsMapToHostPaths) {
  const std::string root = w32::W32Root();
  struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"Z:\\tmp\\a.jpg", "/tmp/a.jpg"},
      {"z:/tmp//x/", "/tmp/x/"},
      {"Z:\\", "/"},
      {"/home/user/a b.txt", "/home/user/a b.txt"},
      {"C:\\out\\page.jpg", root + "/c/out/page.jpg"},
      {"c:/out/x/", root + "/c/out/x/"},
      {"D:\\data", root + "/d/data"},
      {"C:", root + "/c"},
      {"\\\\?\\C:\\long\\name", root + "/c/long/name"},
      {"rel\\dir\\f.txt", "rel/dir/f.txt"},
      {"\xE4\xB8\xAD\\\xE6\x96\x87.jpg", "\xE4\xB8\xAD/\xE6\x96\x87.jpg"},
  };
  for (auto& c : cases) EXPECT_EQ(w32::ToHostPath(c.in), c.out) << c.in;
  EXPECT_EQ(w32::ToHostPath(L"C:\\\u4E2D.jpg"), root + "/c/\xE4\xB8\xAD.jpg");
  // The test does not make these folders itself; they must exist once C: and D: paths have been
  // translated.
  EXPECT_TRUE(IsDir(root + "/c"));
  EXPECT_TRUE(IsDir(root + "/d"));
}

TEST(Path, HostPathsComeBackInWindowsForm) {
  const std::string root = w32::W32Root();
  EXPECT_EQ(w32::ToWindowsPathUtf8("/tmp/x.log"), "Z:\\tmp\\x.log");
  // This path also lies below the host root, so the C: form has to win over Z:.
  EXPECT_EQ(w32::ToWindowsPathUtf8(root + "/c/datelog/a.log"), "C:\\datelog\\a.log");
  EXPECT_EQ(w32::ToWindowsPathUtf8(root + "/c"), "C:\\");
  EXPECT_EQ(w32::ToWindowsPath("/tmp"), L"Z:\\tmp");
  // Round trip through both directions.
  for (const char* p : {"C:\\a\\b.txt", "Z:\\usr\\lib"}) {
    EXPECT_EQ(w32::ToWindowsPathUtf8(w32::ToHostPath(p)), p);
  }
}

}  // namespace
