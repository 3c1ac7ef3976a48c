/*
 * Checks that unpacking a package writes only below its target folder. IsSafeEntryName judges a
 * name by its text alone, and UnpackPackage skips and reports the names that would leave the
 * folder while it writes the rest. A file that is not an archive is told apart from an archive
 * with bad entries by the opened field.
 */
#include "package_unpack.h"
#include "signing.h"
#include "zip_maker.h"

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using update_test::Exists;

TEST(EntryNames, OnlyNamesThatStayBelowTheFolder) {
  // Only a part that is exactly ".." climbs, so "a..b" and "..a" are ordinary names. Both slashes
  // part a name, and a drive letter is refused even without a slash after it.
  for (const char* good : {"a.so", "sub/b.so", "sub\\c.so", "a..b", "..a", "x/"})
    EXPECT_TRUE(update::IsSafeEntryName(good)) << good;
  for (const char* bad : {"", "../x", "/abs", "\\abs", "C:\\x", "c:x", "a/../../x", "a\\..\\x", ".."})
    EXPECT_FALSE(update::IsSafeEntryName(bad)) << bad;
}

TEST(UnpackPackage, WritesEntriesAndSkipsClimbingOnes) {
  std::string dir = ck_test::MakeTempDir("unpack");
  std::string folder = dir + "/client/UpdateFile";
  mkdir((dir + "/client").c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  // The target lies one level down in client, so "../x" would land in client/x, where the test can
  // look for it.
  ASSERT_TRUE(update_test::MakeZip(dir + "/Update.zip", {{"a.so", "A"},
                                                         {"sub/b.so", "B"},
                                                         {"../x", "escape"},
                                                         {"/abs", "escape"},
                                                         {"C:\\x", "escape"},
                                                         {"d/", ""}}));
  update::UnpackResult result = update::UnpackPackage(dir + "/Update.zip", folder);
  ASSERT_TRUE(result.opened);
  // The folder entry "d/" is created but not counted: 2 stands for a.so and sub/b.so.
  EXPECT_EQ(result.written, 2);
  EXPECT_EQ(result.failed, (std::vector<std::string>{"../x", "/abs", "C:\\x"}));
  EXPECT_EQ(update_test::ReadFile(folder + "/a.so"), "A");
  EXPECT_EQ(update_test::ReadFile(folder + "/sub/b.so"), "B");
  EXPECT_TRUE(Exists(folder + "/d"));
  EXPECT_FALSE(Exists(dir + "/client/x"));
  EXPECT_FALSE(Exists("/abs"));
}

TEST(UnpackPackage, NotAZipOpensNothing) {
  std::string dir = ck_test::MakeTempDir("unpack");
  update_test::WriteFile(dir + "/Update.zip", "not a zip at all");
  EXPECT_FALSE(update::UnpackPackage(dir + "/Update.zip", dir).opened);
  EXPECT_FALSE(update::UnpackPackage(dir + "/missing.zip", dir).opened);
}

}  // namespace
