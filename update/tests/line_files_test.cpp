/*
 * Checks how a version and an area code are picked out of small text files by line position, and
 * how dotted versions are ordered. ReadVersion takes the second line and ReadAreaCode the third,
 * and a missing line gives an empty string. The comparison works part by part on numbers, and
 * IsNewerVersion adds the demand that the candidate be well formed.
 */
#include "line_files.h"
#include "signing.h"
#include "version_compare.h"

#include <ck_test/test_env.h>
#include <w32/path.h>

#include <gtest/gtest.h>

namespace {

struct LineCase {
  const char* content;
  const char* version;
  const char* area;
};

TEST(LineFiles, VersionAndAreaCodeByLine) {
  // The area is what follows the first "=", so "x=y=z" gives "y=z". With no "=", or with one in
  // first place, the line is kept whole.
  const LineCase cases[] = {
      {"name\n2.1.0\narea=3301\n", "2.1.0", "3301"},
      {"name\r\n2.1.0\r\narea=3301\r\n", "2.1.0", "3301"},
      {"one line only", "", ""},
      {"a\nb\n=3301\n", "b", "=3301"},
      {"a\nb\nnoequals\n", "b", "noequals"},
      {"a\nb\nx=y=z", "b", "y=z"},
      {"", "", ""},
  };
  std::string host = ck_test::MakeTempDir("lines");
  std::string file = w32::ToWindowsPathUtf8(host) + "\\f.txt";
  for (const auto& c : cases) {
    update_test::WriteFile(host + "/f.txt", c.content);
    EXPECT_EQ(update::ReadVersion(file), c.version) << c.content;
    EXPECT_EQ(update::ReadAreaCode(file), c.area) << c.content;
  }
  EXPECT_EQ(update::ReadVersion(w32::ToWindowsPathUtf8(host) + "\\missing.vm"), "");
}

TEST(VersionCompare, DottedNumbers) {
  // Missing parts count as zero and leading zeros are ignored. The 20-digit part is too large for
  // 64 bits and must still compare as the greater.
  struct Case { const char* a; const char* b; int sign; } cases[] = {
      {"1.2", "1.10", -1}, {"2.0", "2", 0}, {"2.0.1", "2", 1},
      {"10", "9", 1}, {"01.2", "1.2", 0}, {"99999999999999999999.1", "1", 1},
  };
  for (const auto& c : cases) {
    int r = update::CompareVersions(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(update::IsNewerVersion("1.0.1", "1.0"));
  EXPECT_TRUE(update::IsNewerVersion("1.0", ""));
  EXPECT_FALSE(update::IsNewerVersion("1.0", "1.0.0"));
  EXPECT_FALSE(update::IsNewerVersion("1.a", "0"));
  EXPECT_FALSE(update::IsNewerVersion("", "0"));
  EXPECT_FALSE(update::IsNewerVersion("1..2", "0"));
}

}  // namespace
