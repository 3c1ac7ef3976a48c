/*
 * Exercises the reference-counted byte string CCA_String through its public calls, against literal
 * expected values. Text is mostly read back through Bytes, so zeros inside it count, while
 * GetRefCount and the pointer from GetCStr show when strings share one block and when a write has
 * split them. The tests build their own strings and share no fixture. The process-wide state they
 * touch is the numeric locale and, briefly, LOCPATH; the locale test puts LC_NUMERIC back to "C"
 * for whatever runs after it.
 */
#include "base/cca_string.h"

#include <gtest/gtest.h>

#include <ck_test/test_env.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds from pointer and length, so bytes after an embedded zero take part in the comparison too.
std::string Bytes(const CCA_String& s) { return std::string(s.GetCStr(), s.GetLength()); }

TEST(CCA_String, EmptyFormsAreTheNullString) {
  CCA_String fromNull(nullptr, -1);
  CCA_String zeroLength("abc", 0);
  CCA_String assigned("x");
  assigned = "";
  for (const CCA_String* s : {&fromNull, &zeroLength, &assigned}) {
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(0, s->GetRefCount()) << "no block behind an empty string";
    ASSERT_NE(nullptr, s->GetCStr());
    EXPECT_STREQ("", s->GetCStr());
    EXPECT_EQ(0, s->GetLength());
  }
  EXPECT_TRUE(CCA_String('x', 0).IsEmpty());
  EXPECT_EQ("xxx", Bytes(CCA_String('x', 3)));
}

TEST(CCA_String, CompareNullAndEmptyRules) {
  CCA_String empty;
  CCA_String a("a");
  EXPECT_EQ(0, empty.Compare(nullptr));
  EXPECT_EQ(0, empty.Compare(""));
  // Null ranks as the empty text: equal to an empty string and below "a". Results are compared
  // with exactly 1, 0 and -1, so a bare difference of bytes would not pass.
  EXPECT_EQ(1, a.Compare(nullptr));
  EXPECT_EQ(-1, a.Compare("b"));
  // 0xC0 is 192 unsigned but -64 as a signed char, and 'a' is 97, so signed bytes would reverse
  // the order.
  EXPECT_EQ(1, CCA_String("\xC0").Compare("a")) << "bytes compare unsigned";
  EXPECT_EQ(0, CCA_String("AbC").CompareNoCase("aBc"));
  EXPECT_EQ(0, empty.CompareNoCase(nullptr));
  EXPECT_TRUE(a == "a");
  EXPECT_TRUE(a == CCA_String("a"));
  EXPECT_TRUE(empty == nullptr);
}

TEST(CCA_String, CopiesShareUntilOneWrites) {
  CCA_String a("hello");
  CCA_String b = a;
  EXPECT_EQ(a.GetCStr(), b.GetCStr());
  EXPECT_EQ(2, a.GetRefCount());
  b += " world";
  EXPECT_EQ("hello", Bytes(a));
  EXPECT_EQ("hello world", Bytes(b));
  EXPECT_EQ(1, a.GetRefCount());
  EXPECT_EQ(1, b.GetRefCount());

  CCA_String c = a;
  // "hello" has no capital to fold, yet c still leaves the block and a's count falls from 2 to 1.
  c.MakeLower();  // a writer on a shared block unshares first
  EXPECT_EQ(1, a.GetRefCount());
  CCA_String d = a;
  d = d;  // self-assignment keeps the share
  EXPECT_EQ(2, a.GetRefCount());
}

TEST(CCA_String, SubstringsShareWholeBlocks) {
  CCA_String s("abcdef");
  // The parts are kept in named variables so that their shares stay alive; that is how the count
  // climbs from 2 to 4.
  CCA_String whole = s.Mid(0, 6);
  EXPECT_EQ(s.GetCStr(), whole.GetCStr());
  EXPECT_EQ(2, s.GetRefCount());
  CCA_String left = s.Left(100);
  EXPECT_EQ(s.GetCStr(), left.GetCStr());
  EXPECT_EQ(3, s.GetRefCount());
  CCA_String right = s.Right(6);
  EXPECT_EQ(4, s.GetRefCount());
  EXPECT_TRUE(s.Mid(8).IsEmpty());
  EXPECT_TRUE(s.Mid(6).IsEmpty());
  EXPECT_EQ("cd", Bytes(s.Mid(2, 2)));
  // The count is not shortened by the three places before the start: first becomes 0 and two bytes
  // are still taken.
  EXPECT_EQ("ab", Bytes(s.Mid(-3, 2))) << "negative first counts as 0";
  EXPECT_EQ("ef", Bytes(s.Mid(4, 100)));
  EXPECT_EQ("", Bytes(s.Left(-1)));
  EXPECT_EQ("def", Bytes(s.Right(3)));
  EXPECT_EQ(1, s.Mid(1, 2).GetRefCount()) << "a part is a private block";
}

TEST(CCA_String, AppendReusesOnlyPrivateRoom) {
  CCA_String s;
  s += "ab";
  s += nullptr;
  s += "";
  EXPECT_EQ("ab", Bytes(s));
  char* buf = s.GetBuffer(10);
  EXPECT_EQ(10, s.GetLength()) << "a new block reads its size until ReleaseBuffer";
  // With no argument the length is found from the terminating zero, so the 2 bytes of "ab" come
  // back.
  s.ReleaseBuffer();
  EXPECT_EQ(2, s.GetLength());
  const char* before = s.GetCStr();
  EXPECT_EQ(buf, before);
  s += "cd";  // fits in the reserved room
  EXPECT_EQ(before, s.GetCStr());
  EXPECT_EQ("abcd", Bytes(s));
  // Source and target are one string, so the append must copy the 4 bytes present at the start and
  // not chase its own growing end.
  s += s;  // appending to itself
  EXPECT_EQ("abcdabcd", Bytes(s));
  EXPECT_EQ("abcdx", Bytes(CCA_String("abcd") + "x"));
  EXPECT_EQ("xabcd", Bytes("x" + CCA_String("abcd")));
  EXPECT_EQ("ab", Bytes(CCA_String("a") + CCA_String("b")));
}

TEST(CCA_String, ReplaceCases) {
  CCA_String s("abcab");
  EXPECT_EQ(2, s.Replace("ab", ""));
  EXPECT_EQ("c", Bytes(s));

  CCA_String t("abc");
  // An empty or null pattern matches nowhere, so the count is 0 and the text stays. A null
  // replacement, below, acts as empty text and deletes the match.
  EXPECT_EQ(0, t.Replace("", "x"));
  EXPECT_EQ(0, t.Replace(nullptr, "x"));
  EXPECT_EQ("abc", Bytes(t));
  EXPECT_EQ(1, t.Replace("b", nullptr));
  EXPECT_EQ("ac", Bytes(t));

  CCA_String grow("aXa");
  CCA_String shared = grow;
  // The text grows from 3 to 4 + 1 + 4 = 9 bytes while its block is shared, so the result needs a
  // block of its own.
  EXPECT_EQ(2, grow.Replace("a", "long"));
  EXPECT_EQ("longXlong", Bytes(grow));
  EXPECT_EQ("aXa", Bytes(shared));

  CCA_String overlap("aaaa");
  EXPECT_EQ(2, overlap.Replace("aa", "b")) << "non-overlapping, left to right";
  EXPECT_EQ("bb", Bytes(overlap));
}

TEST(CCA_String, ReplaceReachesPastEmbeddedZeros) {
  // The explicit length of 9 takes in both zeros; measured as a C string the text would end after
  // "ab". Three matches each grow by one byte, giving 12.
  CCA_String s("ab\0cab\0ab", 9);
  EXPECT_EQ(3, s.Replace("ab", "XYZ"));
  EXPECT_EQ(std::string("XYZ\0cXYZ\0XYZ", 12), Bytes(s));
  EXPECT_EQ(12, s.GetLength());

  CCA_String trailing("ab\0", 3);
  EXPECT_EQ(1, trailing.Replace("b", ""));
  EXPECT_EQ(std::string("a\0", 2), Bytes(trailing));
}

TEST(CCA_String, DeleteCases) {
  // A negative index counts as 0, so {-3, 1} drops the 'a'. A count past the end stops there, and
  // an index equal to the length deletes nothing.
  struct Case {
    int index, count;
    const char* expect;
  } cases[] = {{-3, 1, "bc"}, {1, 10, "a"}, {3, 1, "abc"}, {0, 0, "abc"}, {1, 1, "ac"}};
  for (const Case& c : cases) {
    CCA_String s("abc");
    s.Delete(c.index, c.count);
    EXPECT_EQ(c.expect, Bytes(s)) << c.index << "," << c.count;
  }
}

TEST(CCA_String, TrimAndFind) {
  CCA_String s(" \t ab c \n");
  s.TrimLeft();
  s.TrimRight();
  EXPECT_EQ("ab c", Bytes(s));
  CCA_String z("00120");
  z.TrimLeft('0');
  EXPECT_EQ("120", Bytes(z));
  z.TrimRight('0');
  EXPECT_EQ("12", Bytes(z));
  EXPECT_EQ(3, CCA_String("a/b/c").ReverseFind('/') + 0);
  EXPECT_EQ(-1, CCA_String("abc").ReverseFind('/'));
  EXPECT_EQ(1, CCA_String("abc").Find("bc"));
  EXPECT_EQ(-1, CCA_String("abc").Find(nullptr));
  EXPECT_EQ(-1, CCA_String().Find("a"));
}

TEST(CCA_String, MakeLowerFoldsAsciiOnly) {
  // GBK text keeps its bytes; UTF-8 stays valid.
  CCA_String s("ABC\xD6\xD0\xE4\xB8\xAD.JPG");
  s.MakeLower();
  EXPECT_EQ("abc\xD6\xD0\xE4\xB8\xAD.jpg", Bytes(s));
}

TEST(CCA_String, StripTrailingZeros) {
  // Numbers are handled one by one between blanks. Zeros go only after a decimal point, so
  // "10.0000" becomes "10" and "12 34" stays; a bare point goes too, and "-0.0000" loses its sign.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"1.5000 2.0000 -0.0000 10.0000 -0.2500", "1.5 2 0 10 -0.25"},
      {"0.0000", "0"},
      {"-10.0000", "-10"},
      {"12 34", "12 34"},
      {"3.", "3"},
      {"0.3528", "0.3528"},
      {"100.0100 7.0", "100.01 7"},
  };
  for (const Case& c : cases) {
    CCA_String s(c.in);
    CCA_String copy = s;
    s.StripTrailingZeros();
    EXPECT_EQ(c.out, Bytes(s)) << c.in;
    EXPECT_EQ(c.in, Bytes(copy)) << "the copy keeps its text";
  }
}

TEST(CCA_String, FormatSizesExactly) {
  CCA_String s;
  // The field is 40 wide with the 7 at its right end, index 39, and the bar makes 41.
  s.Format("%40d|", 7);
  EXPECT_EQ(41, s.GetLength());
  EXPECT_EQ('7', s.GetCStr()[39]);

  std::string big(5000, 'x');
  s.Format("[%s]", big.c_str());
  EXPECT_EQ(5002, s.GetLength());

  s.Format("%d %i %u %x %X %o %c %%", -3, 4, 5u, 255, 255, 8, 'q');
  EXPECT_EQ("-3 4 5 ff FF 10 q %", Bytes(s));
  // "%I64d" is the Microsoft spelling of "%lld", which glibc's printf reads differently. The
  // values need more than 32 bits: 1 << 40 is 1099511627776.
  s.Format("%I64d %lld %I64x", -(1LL << 40), 123456789012345LL, 0x1234567890ULL);
  EXPECT_EQ("-1099511627776 123456789012345 1234567890", Bytes(s));
  // Each star takes an int ahead of its value: width 4 for 1, width 3 flushed left for 2,
  // precision 2 for 3.14159.
  s.Format("%*d|%-*d|%.*f", 4, 1, 3, 2, 2, 3.14159);
  EXPECT_EQ("   1|2  |3.14", Bytes(s));
  s.Format("%.4f %.6f %g %e", 2.5, -0.0000001, 0.5, 1.0);
  EXPECT_EQ("2.5000 -0.000000 0.5 1.000000e+00", Bytes(s));
  s.Format("%s|%.2s|%5s", static_cast<const char*>(nullptr), "abcdef", "ab");
  EXPECT_EQ("(null)|ab|   ab", Bytes(s));
}

TEST(CCA_String, FormatConvertsWideArguments) {
  CCA_String s;
  const char16_t* wide = u"中a";
  s.Format("%S|%ls|%ws|%hs|%hS|%C|%hC", wide, wide, wide, "n", "m", static_cast<int>(u'文'), 'c');
  // Wide arguments come out as GBK. The literal is cut after \xD0 because the following 'a' would
  // otherwise be read as another hex digit.
  EXPECT_EQ("\xD6\xD0" "a|\xD6\xD0" "a|\xD6\xD0" "a|n|m|\xCE\xC4|c", Bytes(s));
  // Precision counts GBK bytes: two characters take four bytes, so a limit of 2 leaves the first
  // one whole.
  s.Format("%.2S|%-4lsX", u"中文", u"ab");
  EXPECT_EQ("\xD6\xD0|ab  X", Bytes(s)) << "precision never splits a character";
  s.Format("%ls", static_cast<const char16_t*>(nullptr));
  EXPECT_EQ("(null)", Bytes(s));
}

TEST(CCA_String, FormatRefusesPercentN) {
  int sentinel = 77;
  CCA_String s;
  // "%n" writes nothing but still uses up its argument; otherwise "%d" would be handed the pointer
  // instead of 5.
  s.Format("ab%nc%d", &sentinel, 5);
  EXPECT_EQ("abc5", Bytes(s));
  EXPECT_EQ(77, sentinel);
}

// A comma locale, built into a scratch folder when the system has none.
const char* SetCommaLocale() {
  // Installed locales are tried first, since building one needs the localedef tool. A null result
  // tells the caller to skip.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
    if (const char* set = std::setlocale(LC_NUMERIC, name)) return set;
  std::string dir = ck_test::MakeTempDir("locale");
  std::string cmd = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return nullptr;
  // glibc looks for locale folders in LOCPATH during setlocale, so the variable is needed only
  // around that call.
  setenv("LOCPATH", dir.c_str(), 1);
  const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  unsetenv("LOCPATH");
  return set;
}

TEST(CCA_String, NumbersIgnoreTheProcessLocale) {
  if (!SetCommaLocale()) GTEST_SKIP() << "no comma locale can be had";
  char probe[16];
  // snprintf follows the locale, so this shows that the setting took effect; without it the checks
  // below could pass under a decimal point.
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ("2,5", probe) << "the host's locale is really a comma locale";
  CCA_String s;
  s.Format("%.2f", 2.5);
  EXPECT_EQ("2.50", Bytes(s));
  EXPECT_FLOAT_EQ(2.25f, CCA_String("2.25").ToFloat());
  std::setlocale(LC_NUMERIC, "C");
}

TEST(CCA_String, ToNumbers) {
  EXPECT_EQ(0, CCA_String().ToInt());
  EXPECT_EQ(-42, CCA_String("-42abc").ToInt());
  EXPECT_FLOAT_EQ(0.0f, CCA_String().ToFloat());
  EXPECT_FLOAT_EQ(3.5f, CCA_String("3.5").ToFloat());
}

TEST(CCA_String, GetBufferAndReleaseBuffer) {
  CCA_String s;
  char* p = s.GetBuffer(5);
  // Three bytes include the terminator, which ReleaseBuffer needs to find the length.
  std::memcpy(p, "hi", 3);
  s.ReleaseBuffer();
  EXPECT_EQ("hi", Bytes(s));

  CCA_String n;
  n.ReleaseBuffer(3);
  EXPECT_EQ(3, n.GetLength());

  CCA_String shared("abc");
  CCA_String other = shared;
  // Only 2 bytes are asked for, yet all 3 of "abc" must reach the private block, as "Xbc" shows
  // below.
  char* w = shared.GetBuffer(2);  // shared: must become private
  w[0] = 'X';
  shared.ReleaseBuffer(3);
  EXPECT_EQ("Xbc", Bytes(shared));
  EXPECT_EQ("abc", Bytes(other));
}

}  // namespace
