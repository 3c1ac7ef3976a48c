/*
 * Checks that archive entry names become relative paths without drive letters, leading separators
 * or parent steps.
 */
#include "base/ca_zip_name.h"

#include <gtest/gtest.h>

namespace {

// Parent steps are not resolved: what precedes one goes too, so a/b/../c.xml gives c.xml, not
// a/c.xml. Dots inside a longer name, as in a..b, stay.
TEST(CA_SanitizeEntryName, ConfinesNamesToThePackage) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Doc_0/OFD.xml", "Doc_0/OFD.xml"},
      {"../../x.xml", "x.xml"},
      {"../x.xml", "x.xml"},
      {"..\\..\\x.xml", "x.xml"},
      {"C:\\x.xml", "x.xml"},
      {"c:/dir/x.xml", "dir/x.xml"},
      {"/etc/passwd", "etc/passwd"},
      {"\\\\server\\share\\x", "server\\share\\x"},
      {"a/b/../c.xml", "c.xml"},
      {"a/..\\b", "b"},
      {"../C:/x", "x"},
      {"..//x", "x"},
      {"a/..", "a/"},
      {"..", ""},
      {"../", ""},
      {"a..b/c..", "a..b/c.."},
      {"Doc_0/", "Doc_0/"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(c.out, CA_SanitizeEntryName(CCA_String(c.in)).GetCStr()) << c.in;
}

TEST(CA_SanitizeEntryName, UnchangedNamesShareTheirBlock) {
  CCA_String name("Doc_0/Pages/Page_0/Content.xml");
  CCA_String same = CA_SanitizeEntryName(name);
  // Equal pointers show that a name needing no change is shared, not copied.
  EXPECT_EQ(name.GetCStr(), same.GetCStr());
}

}  // namespace
