/*
 * Checks the conversions between CCA_Path and its two text forms, the abbreviated data string and
 * the Region XML tree, in both directions. Paths are flattened by Points into coordinates with
 * flags, so that one comparison covers geometry and segment kinds, and round trips feed written
 * output back to the reader. Every test runs in the C locale and again in a comma locale, where
 * numbers must still be read and written with a point.
 */
#include "ofd/ofd_path_data.h"

#include <cmath>
#include <vector>

#include "ofd_test_util.h"

namespace {

using ofdtest::OfdLocaleTest;
using ofdtest::Str;

OFD_LOCALE_SUITE(PathData);

// Coordinates match within 1e-4, which absorbs float rounding such as degrees to radians and back;
// flags must match exactly.
struct Pt {
  float x, y;
  int flags;
  bool operator==(const Pt& o) const {
    return std::fabs(x - o.x) < 1e-4f && std::fabs(y - o.y) < 1e-4f && flags == o.flags;
  }
};
// Lets gtest print the points of a failed comparison; it has to stay in the namespace of Pt to be
// found. Hex is switched back to decimal for the next coordinates.
std::ostream& operator<<(std::ostream& os, const Pt& p) {
  return os << "{" << p.x << "," << p.y << ",0x" << std::hex << p.flags << std::dec << "}";
}

std::vector<Pt> Points(const CCA_Path& path) {
  std::vector<Pt> out;
  for (int i = 0; i < path.GetPointCount(); ++i)
    out.push_back({path.GetPoint(i).x, path.GetPoint(i).y, path.GetPoint(i).flags});
  return out;
}

// About 0.5236: paths hold the arc angle in radians, both text forms in degrees.
constexpr float kRad30 = 30 * 3.1415927f / 180;

// The cases fix the lenient rules. C adds no point but sets bit 2 on the last one, so 0x200
// becomes 0x202. Too few pairs lower the curve: Q with one pair is a line, B with two is a
// quadratic. A missing y reads as 0, unknown letters are skipped, and text without points returns
// 0. An arc takes four points: radii, then angle with the large flag, then sweep, then end point.
TEST_P(PathData, Reading) {
  struct Case { const char* text; int result; std::vector<Pt> points; } cases[] = {
      {"M 0 0 L 10 0 L 10 10 C", 1, {{0, 0, 0x100}, {10, 0, 0x200}, {10, 10, 0x202}}},
      {"Q 5 5", 1, {{5, 5, 0x200}}},
      {"B 1 1 2 2", 1, {{1, 1, 0x400}, {2, 2, 0}}},
      {"B 1 1 2 2 3 3", 1, {{1, 1, 0x800}, {2, 2, 0}, {3, 3, 0}}},
      {"S 1.5 2.5 Q 1 2 3 4", 1, {{1.5f, 2.5f, 0x101}, {1, 2, 0x400}, {3, 4, 0}}},
      {"  M 1", 1, {{1, 0, 0x100}}},
      {"x M 1 2 z L 3 4", 1, {{1, 2, 0x100}, {3, 4, 0x200}}},
      {"A 5 6 30 1 0 7 8", 1, {{5, 6, 0x1000}, {kRad30, 1, 0}, {0, 0, 0}, {7, 8, 0}}},
      {"", 0, {}},
      {"   ", 0, {}}};
  for (const auto& c : cases) {
    CCA_Path path;
    EXPECT_EQ(c.result, ParseAbbreviatedData(c.text, &path)) << c.text;
    EXPECT_EQ(c.points, Points(path)) << c.text;
  }
}

TEST_P(PathData, Writing) {
  CCA_Path tri;
  ParseAbbreviatedData("M 0 0 L 10.5 0 L 10 -0.00001 C", &tri);
  // -0.00001 must come out as plain 0, with neither a minus sign nor an exponent.
  EXPECT_EQ("M 0 0 L 10.5 0 L 10 0 C ", Str(FormatAbbreviatedData(&tri)));
  CCA_Path curves;
  ParseAbbreviatedData("S 1 1 Q 2 2 3 3 B 4 4 5 5 6 6", &curves);
  // S is written as M, so the 0x101 flag of its start point does not survive the text form.
  EXPECT_EQ("M 1 1 Q 2 2 3 3 B 4 4 5 5 6 6 ", Str(FormatAbbreviatedData(&curves)));
  CCA_Path empty;
  EXPECT_EQ("", Str(FormatAbbreviatedData(&empty)));
  // A quadratic cut short by the end of the path is left out.
  CCA_Path cut;
  cut.MoveTo(1, 1);
  cut.SetPointCount(2);
  cut.SetPoint(1, 2, 2, CA_PATH_QUAD);
  EXPECT_EQ("M 1 1 ", Str(FormatAbbreviatedData(&cut)));
}

TEST_P(PathData, ArcRoundTrip) {
  CCA_Path arc;
  arc.MoveTo(0, 0);
  arc.ArcTo(5, 6, kRad30, 1, 0, 7, 8);
  const CCA_String text = FormatAbbreviatedData(&arc);
  EXPECT_EQ("M 0 0 A 5 6 30 1 0 7 8 ", Str(text));
  CCA_Path back;
  ParseAbbreviatedData(text, &back);
  EXPECT_EQ(Points(arc), Points(back));
}

TEST_P(PathData, RegionReading) {
  auto doc = ofdtest::ParseXml(
      "<ofd:Region xmlns:ofd=\"http://www.ofdspec.org/2016\">"
      "<ofd:Area Start=\"1 2\"><ofd:Line Point1=\"3 4\"/>"
      "<ofd:QuadraticBezier Point1=\"5 6\" Point2=\"7 8\"/>"
      "<ofd:CubicBezier Point1=\"1 1\" Point2=\"2 2\" Point3=\"3 3\"/>"
      "<ofd:Arc EndPoint=\"9 9\" EllipseSize=\"5\" RotationAngle=\"30\" LargeArc=\"true\"/>"
      "<ofd:Arc EndPoint=\"10 10\" EllipseSize=\"0 5\"/>"
      "<ofd:Arc EndPoint=\"11 11\"/><ofd:Other/></ofd:Area>"
      "<ofd:Area Start=\"50 50\"/>"
      "<ofd:Area><ofd:Line Point1=\"1.5 0\"/></ofd:Area></ofd:Region>");
  ASSERT_NE(nullptr, doc);
  CCA_Path path;
  EXPECT_EQ(1, ParseRegion(doc->GetRoot(), &path));
  // Traced from the XML: EllipseSize "5" gives both radii, while a zero or absent size turns the
  // arc into a line. The last point of each Area is closed, hence 0x202. The Area with only a
  // Start adds nothing, and the one without Start begins at 0,0.
  std::vector<Pt> expected = {{1, 2, 0x101},       {3, 4, 0x200},    {5, 6, 0x400}, {7, 8, 0},
                              {1, 1, 0x800},       {2, 2, 0},        {3, 3, 0},     {5, 5, 0x1000},
                              {kRad30, 1, 0},      {0, 0, 0},        {9, 9, 0},     {10, 10, 0x200},
                              {11, 11, 0x202},     {0, 0, 0x101},    {1.5f, 0, 0x202}};
  EXPECT_EQ(expected, Points(path));
  CCA_Path none;
  EXPECT_EQ(0, ParseRegion(nullptr, &none));
  // An Area passed directly is refused; the node must be the Region itself.
  EXPECT_EQ(0, ParseRegion(doc->GetRoot()->GetChild(0), &none));
}

TEST_P(PathData, RegionWriting) {
  CCA_Path path;
  ParseAbbreviatedData("S 1 2 L 3 4 Q 5 6 7 8 C M 10 10 B 1 1 2 2 3 3 A 5 6 30 1 1 9 9 M 0 0", &path);
  std::unique_ptr<ICA_XMLNode> region(WriteRegion(&path));
  ASSERT_NE(nullptr, region);
  EXPECT_EQ("Region", Str(region->GetName()));
  // Three subpaths go in but two Areas come out, because the final M 0 0 has no segment.
  ASSERT_EQ(2, region->GetChildCount());
  ICA_XMLNode* a1 = region->GetChild(0);
  EXPECT_EQ("1 2", Str(a1->GetAttribute("Start")));
  // Only the line and the curve; the closing C gets no element of its own.
  ASSERT_EQ(2, a1->GetChildCount());
  EXPECT_EQ("3 4", Str(a1->GetChild("Line")->GetAttribute("Point1")));
  EXPECT_EQ("7 8", Str(a1->GetChild("QuadraticBezier")->GetAttribute("Point2")));
  ICA_XMLNode* a2 = region->GetChild(1);
  EXPECT_EQ("10 10", Str(a2->GetAttribute("Start")));
  ICA_XMLNode* arc = a2->GetChild("Arc");
  ASSERT_NE(nullptr, arc);
  EXPECT_EQ("5 6", Str(arc->GetAttribute("EllipseSize")));
  EXPECT_EQ("30", Str(arc->GetAttribute("RotationAngle")));
  EXPECT_EQ("true", Str(arc->GetAttribute("LargeArc")));
  EXPECT_EQ("true", Str(arc->GetAttribute("SweepDirection")));
  EXPECT_EQ("9 9", Str(arc->GetAttribute("EndPoint")));
  EXPECT_EQ("3 3", Str(a2->GetChild("CubicBezier")->GetAttribute("Point3")));
  CCA_String href, prefix;
  EXPECT_TRUE(a2->GetChild("Line") == nullptr);
  EXPECT_TRUE(arc->GetNamespace(href, prefix));
  EXPECT_EQ(ofdtest::kNs, Str(href));

  // Read back: the same segments.
  CCA_Path back;
  ParseRegion(region.get(), &back);
  // 4 points from the first Area (1 + 1 + 2) and 8 from the second (1 + 3 + 4).
  EXPECT_EQ(12, back.GetPointCount());

  CCA_Path empty;
  std::unique_ptr<ICA_XMLNode> none(WriteRegion(&empty));
  // An empty path still yields a Region node, just without children.
  EXPECT_EQ(0, none->GetChildCount());
}

}  // namespace
