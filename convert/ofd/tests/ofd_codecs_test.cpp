/*
 * Checks the conversions between OFD attribute text and values (positions, boxes, matrices, number
 * lists, colours, escaped text and annotation names) and the handling of package paths. Nearly
 * every test is a table of inputs and expected results run through one function, with malformed
 * and empty input beside the regular rows. The numeric codecs run as a parameterised suite, the
 * others once each. No test depends on another, so rows can be added in any order.
 */
#include "ofd/ofd_codecs.h"

#include <vector>

#include "ofd/ofd_package_path.h"
#include "ofd_test_util.h"

namespace {

using ofdtest::OfdLocaleTest;
using ofdtest::Str;

// The TEST_P bodies below name Codecs as their fixture, so this has to stand before them. Their
// expected texts do not vary with the parameter: the decimal separator must be a point in every
// run.
OFD_LOCALE_SUITE(Codecs);

std::vector<float> Vec(const CCA_ArrayTemplate<float>& a) {
  return std::vector<float>(a.GetData(), a.GetData() + a.GetSize());
}

CCA_ArrayTemplate<float> Arr(std::initializer_list<float> v) {
  CCA_ArrayTemplate<float> a;
  for (float f : v) a.Add(f);
  return a;
}

TEST_P(Codecs, Positions) {
  // Four decimals are kept and trailing zeros dropped. -0.00001 rounds to zero and must lose its
  // sign as well, giving "0" and not "-0".
  struct Case { float x, y; const char* text; } cases[] = {
      {-0.00001f, 3, "0 3"}, {-2.5f, 0.1f, "-2.5 0.1"}, {210, 297, "210 297"}, {0.35278f, 0, "0.3528 0"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, Str(FormatPos(c.x, c.y))) << c.x << " " << c.y;

  // Missing numbers read as 0. A word that is no number also reads as 0 but still takes its place,
  // so "abc 4.25" puts 4.25 into y.
  struct Read { const char* text; float x, y; } reads[] = {
      {"  1.5 -2", 1.5f, -2}, {"7", 7, 0}, {"", 0, 0}, {"abc 4.25", 0, 4.25f}};
  for (const auto& r : reads) {
    // Starting at 99 shows that both outputs are written even for empty text.
    float x = 99, y = 99;
    ParsePos(r.text, &x, &y);
    EXPECT_FLOAT_EQ(r.x, x) << r.text;
    EXPECT_FLOAT_EQ(r.y, y) << r.text;
  }
}

TEST_P(Codecs, Boxes) {
  EXPECT_EQ("0 0 210 297", Str(FormatBox(CCA_RectF(0, 0, 210, 297))));
  // The rectangle holds left, top, right and bottom, the text holds x, y, width and height. Here
  // the width is 20 - 10.5 = 9.5 and the height 0.00004 rounds to 0.
  EXPECT_EQ("10.5 0 9.5 0", Str(FormatBox(CCA_RectF(10.5f, 0, 20, 0.00004f))));
  EXPECT_EQ("0 0 1 1", Str(FormatBox(CCA_RectF(-0.00001f, -0.00001f, 1, 1))));
  // Reading adds the size to the origin: "1 2 10 20" gives right 1 + 10 = 11 and bottom 2 + 20 =
  // 22. With only two numbers, right and bottom stay 0 and are not set to the origin.
  struct Read { const char* text; CCA_RectF box; } reads[] = {
      {"1 2 10 20", CCA_RectF(1, 2, 11, 22)},
      {"10 20", CCA_RectF(10, 20, 0, 0)},
      {"", CCA_RectF()},
      {"0.5 0.25 2.5 1", CCA_RectF(0.5f, 0.25f, 3, 1.25f)}};
  for (const auto& r : reads) EXPECT_EQ(r.box, ParseBox(r.text)) << r.text;
}

TEST_P(Codecs, Matrices) {
  // Brackets are skipped, single or doubled. Exactly six numbers are required; five or seven give
  // the default matrix, not a partly filled one.
  struct Read { const char* text; CCA_Matrix m; } reads[] = {
      {"[1 0 0 1 10 20]", CCA_Matrix(1, 0, 0, 1, 10, 20)},
      {"[[0.5 0 0 0.5 1.25 2]]", CCA_Matrix(0.5f, 0, 0, 0.5f, 1.25f, 2)},
      {"1 0 0 1 10", CCA_Matrix()},
      {"", CCA_Matrix()},
      {"1 2 3 4 5 6 7", CCA_Matrix()}};
  for (const auto& r : reads) EXPECT_EQ(r.m, ParseCTM(r.text)) << r.text;
  EXPECT_EQ("1 0 0 1 10.5 -0.25", Str(FormatCTM(CCA_Matrix(1, 0, 0, 1, 10.5f, -0.25f))));
}

TEST_P(Codecs, FloatArrays) {
  // "g 3 1.5" stands for three copies of 1.5. With runs off, "g" is just a word that reads as 0
  // and the 3 becomes a value. A count of 0 swallows its value, so "1 g 0 5 2" gives 1 and 2.
  struct Read { const char* text; bool runs; std::vector<float> values; } reads[] = {
      {"g 3 1.5 2", true, {1.5f, 1.5f, 1.5f, 2}},
      {"g 3 1.5 2", false, {0, 3, 1.5f, 2}},
      {"1 g 0 5 2", true, {1, 2}},
      {"", true, {}},
      {" 0.5\t-1 ", false, {0.5f, -1}}};
  for (const auto& r : reads) EXPECT_EQ(r.values, Vec(ParseFloatArray(r.text, r.runs))) << r.text;
  // With a limit, runs stop expanding and further values are ignored.
  struct Limited { const char* text; int limit; std::vector<float> values; } limited[] = {
      {"g 2000000000 1", 3, {1, 1, 1}},
      {"2 g 100000000 1 7", 2, {2, 1}},
      {"1 2 3 4", 2, {1, 2}},
      {"g 2 5 6", 9, {5, 5, 6}},
      {"g 3 1", 0, {}}};
  for (const auto& l : limited) EXPECT_EQ(l.values, Vec(ParseFloatArray(l.text, true, l.limit))) << l.text;

  // Two equal neighbours are enough for a run, while a single value is written plainly.
  struct Write { std::initializer_list<float> values; bool runs; const char* text; } writes[] = {
      {{1, 1, 1, 2.5f}, true, "g 3 1 2.5"},
      {{1, 1, 1, 2.5f}, false, "1 1 1 2.5"},
      {{2.5f, 1, 1}, true, "2.5 g 2 1"},
      {{0.25f, 3, 3, 4}, true, "0.25 g 2 3 4"},
      {{}, true, ""},
      {{-0.00001f, 7}, false, "0 7"}};
  for (const auto& w : writes) EXPECT_EQ(w.text, Str(FormatFloatArray(Arr(w.values), w.runs)));

  CCA_ArrayTemplate<int> ints;
  EXPECT_EQ("", Str(FormatIntArray(ints)));
  ints.Add(3);
  ints.Add(-1);
  ints.Add(40);
  EXPECT_EQ("3 -1 40", Str(FormatIntArray(ints)));
}

TEST_P(Codecs, ColourValues) {
  // Components are cut to one byte: 300 becomes 300 - 256 = 44 and -1 becomes 255. A bad hex digit
  // counts as 0, so "#fg" is 15 * 16 + 0 = 0xF0.
  struct Case { const char* text; int result; std::vector<int> bytes; } cases[] = {
      {"#FF #80 0", 1, {255, 128, 0}},
      {"300", 1, {44}},
      {"#fg 12 -1", 1, {0xF0, 12, 255}},
      {"", 0, {}}};
  for (const auto& c : cases) {
    CCA_ByteArray out;
    EXPECT_EQ(c.result, ParseColorValue(c.text, out)) << c.text;
    std::vector<int> got(out.GetData(), out.GetData() + out.GetSize());
    EXPECT_EQ(c.bytes, got) << c.text;
  }
}

class TextCodecs : public ofdtest::OfdTest {};

TEST_F(TextCodecs, TextEscapes) {
  // An escape takes exactly four hex digits, so the "b" after 4e2D stays text although it is a hex
  // digit too. The expected literal is split for the same reason: joined, the compiler would read
  // the b into the \x escape. An escape without digits is dropped.
  struct Case { const char16_t* in; std::u16string out; } cases[] = {
      {u"\\0x4E2D", u"\x4E2D"},
      {u"a\\0x4e2Db\\0x0041", u"a\x4E2D" u"bA"},
      {u"plain", u"plain"},
      {u"end\\0x", u"end"},
      {u"", u""}};
  for (const auto& c : cases)
    EXPECT_EQ(c.out, std::u16string(DecodeTextEscapes(CCA_WString(c.in)).GetCStr()));
}

TEST_F(TextCodecs, AnnotationTypes) {
  // The position in this table is the type code, so the order must not change.
  const char* names[] = {"UnKnown", "Link", "Path", "Highlight", "Stamp", "Watermark", "Underline",
                         "Strikeout", "Squiggly", "PreSeal", "Seal", "", "Pencil"};
  for (int code = 0; code <= 12; ++code) {
    EXPECT_EQ(names[code], Str(AnnotTypeName(code))) << code;
    // Code 11 has an empty name, which parses to 0, so it cannot make the round trip.
    if (code != 0 && code != 11) {
      EXPECT_EQ(code, ParseAnnotType(names[code]));
    }
  }
  EXPECT_EQ("", Str(AnnotTypeName(13)));
  EXPECT_EQ("", Str(AnnotTypeName(-1)));
  EXPECT_EQ(0, ParseAnnotType("link"));
  EXPECT_EQ(0, ParseAnnotType("UnKnown"));
  EXPECT_EQ(0, ParseAnnotType(""));
}

TEST(PackagePaths, Resolve) {
  // A leading slash starts again at the package root, but a leading backslash or drive prefix is
  // only dropped and the path stays under the base. Leading ".." steps climb out of Doc_0, whereas
  // in "a/../../../etc/passwd" the surplus steps stop at the base.
  struct Case { const char* base; const char* path; const char* out; } cases[] = {
      {"Doc_0", "Pages/Page_0/Content.xml", "Doc_0/Pages/Page_0/Content.xml"},
      {"Doc_0", "./Res/a.png", "Doc_0/Res/a.png"},
      {"Doc_0", "../Res/a.png", "Res/a.png"},
      {"Doc_0", "/Doc_1/Document.xml", "Doc_1/Document.xml"},
      {"Doc_0/Pages/Page_0", "../Page_1/Content.xml", "Doc_0/Pages/Page_1/Content.xml"},
      {"Doc_0/", "Res/a.png", "Doc_0/Res/a.png"},
      {"", "Res/a.png", "Res/a.png"},
      {"Doc_0", "", ""},
      {"Doc_0", "C:\\Res\\x.png", "Doc_0/Res\\x.png"},
      {"Doc_0", "a/../../../etc/passwd", "Doc_0/etc/passwd"},
      {"Doc_0", " \\Res/a", "Doc_0/Res/a"}};
  for (const auto& c : cases) EXPECT_EQ(c.out, Str(ResolvePath(c.base, c.path))) << c.base << " + " << c.path;
}

TEST(PackagePaths, RelativeAndParent) {
  // A path outside the base comes back unchanged, so the result is not always relative.
  struct Rel { const char* base; const char* path; const char* out; } rels[] = {
      {"Doc_0", "Doc_0/Pages/Page_0/Content.xml", "Pages/Page_0/Content.xml"},
      {"", "Doc_0/x.xml", "Doc_0/x.xml"},
      {"Doc_0", "", ""},
      {"Doc_0", "Other/x.xml", "Other/x.xml"}};
  for (const auto& r : rels) EXPECT_EQ(r.out, Str(MakeRelativePath(r.base, r.path))) << r.path;
  // Without a slash, or with only a leading one, the path is returned as it is, not as an empty
  // string. Loops that climb by parent need their own stop condition.
  struct Parent { const char* path; const char* out; } parents[] = {
      {"Doc_0/Document.xml", "Doc_0"}, {"Document.xml", "Document.xml"}, {"/x", "/x"}, {"", ""},
      {"a/b/c", "a/b"}};
  for (const auto& p : parents) EXPECT_EQ(p.out, Str(GetParentPath(p.path))) << p.path;
}

}  // namespace
