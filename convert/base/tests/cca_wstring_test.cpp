/*
 * Exercises CCA_WString, the string of 16-bit units, for empty forms, comparison, sharing, search,
 * trimming and replacement. Units reads results back by length, so zero units inside the text are
 * compared as well, and GetRefCount shows when a write has split a shared block.
 */
#include "base/cca_wstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Units(const CCA_WString& s) { return std::u16string(s.GetCStr(), s.GetLength()); }

TEST(CCA_WString, EmptyFormsAndCompare) {
  EXPECT_EQ(0, CCA_WString(nullptr, -1).GetRefCount());
  EXPECT_EQ(0, CCA_WString(u"abc", 0).GetRefCount());
  CCA_WString e;
  EXPECT_EQ(0, e.Compare(nullptr));
  EXPECT_EQ(0, e.Compare(u""));
  EXPECT_EQ(1, CCA_WString(u"a").Compare(nullptr));
  EXPECT_EQ(1, CCA_WString(u"\xFF01").Compare(u"a")) << "units compare unsigned";
  EXPECT_EQ(0, CCA_WString(u"ÀBÇ Δ Ж").CompareNoCase(u"àbç δ ж"));
  EXPECT_EQ(0, CCA_WString(u"ＡＢ").CompareNoCase(u"ａｂ"));
}

TEST(CCA_WString, CopyOnWrite) {
  CCA_WString a(u"页面");
  CCA_WString b = a;
  EXPECT_EQ(2, a.GetRefCount());
  b += u'x';
  EXPECT_EQ(u"页面", Units(a));
  EXPECT_EQ(u"页面x", Units(b));
  EXPECT_EQ(1, a.GetRefCount());
  EXPECT_EQ(u"页面页面", Units(a + a));
}

TEST(CCA_WString, FindForms) {
  CCA_WString s(u"abcabc");
  EXPECT_EQ(1, s.Find(u"bc"));
  // The second argument is where the search starts, but the result still counts from the front.
  // Start 7 lies past the 6 units, and start 5 leaves one unit, too few for "bc".
  EXPECT_EQ(4, s.Find(u"bc", 2));
  EXPECT_EQ(-1, s.Find(u"bc", 7));
  EXPECT_EQ(-1, s.Find(u"bc", 5));
  EXPECT_EQ(2, s.Find(u'c'));
  EXPECT_EQ(-1, CCA_WString().Find(u'c'));
  EXPECT_EQ(5, s.ReverseFind(u'c'));
}

TEST(CCA_WString, TrimWithSetAndSpaces) {
  // U+3000, the ideographic space, is trimmed like an ordinary one.
  CCA_WString s(u"\x3000 xy \x3000");
  s.TrimLeft();
  s.TrimRight();
  EXPECT_EQ(u"xy", Units(s));
  CCA_WString t(u"--ab-+");
  t.TrimRight(u"+-");
  t.TrimLeft(u"-");
  EXPECT_EQ(u"ab", Units(t));
  // A null set trims nothing.
  t.TrimRight(nullptr);
  EXPECT_EQ(u"ab", Units(t));
}

TEST(CCA_WString, ReplaceUnitsAndTexts) {
  CCA_WString s(u"a/b/c");
  EXPECT_EQ(0, s.Replace(u'/', u'/'));
  EXPECT_EQ(2, s.Replace(u'/', u'\\'));
  EXPECT_EQ(u"a\\b\\c", Units(s));
  EXPECT_EQ(2, s.Replace(u"\\", u"::"));
  EXPECT_EQ(u"a::b::c", Units(s));
  EXPECT_EQ(0, CCA_WString().Replace(u'a', u'b'));

  // Both matches, one on each side of the zero, grow by a unit: 5 becomes 7.
  CCA_WString z(u"ab\0ab", 5);
  EXPECT_EQ(2, z.Replace(u"b", u"BB"));
  EXPECT_EQ(std::u16string(u"aBB\0aBB", 7), Units(z));
}

TEST(CCA_WString, MakeLower) {
  CCA_WString s(u"ABC ÄÖÜ ΑΒΓ АБВ 中");
  s.MakeLower();
  EXPECT_EQ(u"abc äöü αβγ абв 中", Units(s));
}

}  // namespace
