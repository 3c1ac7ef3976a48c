/*
 * Splits narrow and wide texts on a CStringAndFilePro object and reads the pieces back by index.
 * The object keeps the pieces of its last non-empty split, one list for char and one for wchar_t,
 * so a SpliteString call has to come before GetSplitedString can succeed. Pieces collects the
 * narrow list for comparison, while the wide checks call the getter directly to pin down its
 * length and status rules.
 */
#include "StringAndFilePro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Pieces(CStringAndFilePro& s) {
  std::vector<std::string> out;
  for (unsigned i = 0;; ++i) {
    unsigned int len = 0;
    // A null buffer asks for the size, terminator included: "a" gives 2. An index past the last
    // piece returns 2, which ends the loop.
    if (s.GetSplitedString(i, static_cast<char*>(nullptr), len) != 0) break;
    std::string buf(len, '\0');
    EXPECT_EQ(s.GetSplitedString(i, buf.data(), len), 0);
    // Drops the terminator that len counted; an empty piece has len 1 and becomes "".
    buf.resize(len - 1);
    out.push_back(buf);
  }
  return out;
}

TEST(SplitString, CutsAtTheWholeDelimiter) {
  using V = std::vector<std::string>;
  // A delimiter at the end or twice in a row produces empty pieces, so "a;b;" gives three.
  struct {
    const char* text;
    const char* delimiter;
    V pieces;
  } cases[] = {
      {"a;b;", ";", {"a", "b", ""}},
      {"k: v", ": ", {"k", "v"}},
      {"no delimiter", ";", {"no delimiter"}},
      {";;", ";", {"", "", ""}},
      {"whole", "", {"whole"}},
      {"a--b-c", "--", {"a", "b-c"}},
  };
  for (auto& c : cases) {
    CStringAndFilePro s;
    EXPECT_EQ(s.SpliteString(c.text, c.delimiter), c.pieces.size()) << c.text;
    EXPECT_EQ(Pieces(s), c.pieces) << c.text;
  }
}

TEST(SplitString, BufferRules) {
  CStringAndFilePro s;
  unsigned int len = 99;
  EXPECT_EQ(s.GetSplitedString(0, static_cast<wchar_t*>(nullptr), len), 2);  // nothing split yet
  ASSERT_EQ(s.SpliteString(L"alpha,\u4E2D", L","), 2u);
  EXPECT_EQ(s.GetSplitedString(1, static_cast<wchar_t*>(nullptr), len), 0);
  EXPECT_EQ(len, 2u);
  wchar_t buf[8];
  for (auto& c : buf) c = L'#';
  len = 5;
  EXPECT_EQ(s.GetSplitedString(0, buf, len), 1);  // "alpha" needs 6
  EXPECT_EQ(buf[0], L'#');
  len = 6;
  EXPECT_EQ(s.GetSplitedString(0, buf, len), 0);
  EXPECT_STREQ(buf, L"alpha");
  EXPECT_EQ(len, 6u);  // left as it was
  EXPECT_EQ(s.GetSplitedString(2, buf, len), 2);
  // An empty text keeps the pieces there were.
  EXPECT_EQ(s.SpliteString(L"", L","), 0u);
  EXPECT_EQ(s.GetSplitedString(1, buf, len), 0);
  EXPECT_STREQ(buf, L"\u4E2D");
}

TEST(SplitString, WidthsKeepSeparateLists) {
  CStringAndFilePro s;
  ASSERT_EQ(s.SpliteString(L"w1|w2|w3", L"|"), 3u);
  // The narrow split must leave the three wide pieces in place.
  ASSERT_EQ(s.SpliteString("n1|n2", "|"), 2u);
  wchar_t buf[8];
  unsigned int len = 8;
  EXPECT_EQ(s.GetSplitedString(2, buf, len), 0);
  EXPECT_STREQ(buf, L"w3");
  EXPECT_EQ(Pieces(s), (std::vector<std::string>{"n1", "n2"}));
}

TEST(SplitString, CopiesOwnTheirPieces) {
  CStringAndFilePro a;
  a.SpliteString("x,y", ",");
  CStringAndFilePro b(a);
  CStringAndFilePro c;
  c.SpliteString("old", ",");
  c = a;
  // Splitting the source again would show up in b and c if they shared its storage.
  a.SpliteString("changed", ",");
  EXPECT_EQ(Pieces(b), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Pieces(c), (std::vector<std::string>{"x", "y"}));
  c = c;  // self-assignment keeps them
  EXPECT_EQ(Pieces(c), (std::vector<std::string>{"x", "y"}));
  CStringAndFilePro empty;
  c = empty;  // a source without pieces leaves none
  EXPECT_TRUE(Pieces(c).empty());
}

}  // namespace
