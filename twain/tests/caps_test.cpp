// Capability requests as the manager's journal records them.
#include "scanner_session.h"

#include <gtest/gtest.h>

#include <ostream>

using velmora_test::ScannerSession;

namespace {

// Cuts the triplet prefix from each journal line, keeping the order, so an entry reads like
// "MSG_GET CAP_XFERCOUNT -> TWRC_SUCCESS".
std::vector<std::string> CapRequests(const ScannerSession& s) {
  std::vector<std::string> out;
  for (auto& l : s.DsmLines("DG_CONTROL/DAT_CAPABILITY/")) out.push_back(l.substr(std::string("DG_CONTROL/DAT_CAPABILITY/").size()));
  return out;
}

// rfind from position 0 matches only at the start of the line, so reads and sets of other
// capabilities drop out.
std::vector<std::string> Sets(const ScannerSession& s, const std::string& cap) {
  std::vector<std::string> out;
  for (auto& l : CapRequests(s))
    if (l.rfind("MSG_SET " + cap, 0) == 0) out.push_back(l);
  return out;
}

}  // namespace

TEST(Caps, OpenScannerReadsTheTwelveInOrder) {
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  ASSERT_EQ(s.OpenScanner("Noname frontend-tester", 3), 0);
  std::vector<std::string> expected = {
      "CAP_XFERCOUNT", "CAP_DUPLEXENABLED", "CAP_CAMERASIDE", "ICAP_PIXELTYPE",   "ICAP_XFERMECH",     "ICAP_IMAGEFILEFORMAT",
      "ICAP_COMPRESSION", "ICAP_UNITS",     "ICAP_BITDEPTH",  "ICAP_XRESOLUTION", "ICAP_YRESOLUTION", "ICAP_FRAMES"};
  auto got = CapRequests(s);
  // A fatal check, because the loop indexes `got` by the expected size.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(got[i], "MSG_GET " + expected[i] + " -> TWRC_SUCCESS") << i;
}

struct ResolutionCase {
  // The resolutions the simulated source offers. An empty text leaves the setting out of the
  // script, so the source keeps its own list.
  const char* list;
  int dpi;
  const char* sent;  // empty: nothing set
};

// Lets the test framework print a readable case when one fails.
std::ostream& operator<<(std::ostream& os, const ResolutionCase& c) {
  return os << c.dpi << " of [" << c.list << "]";
}

class Resolution : public ::testing::TestWithParam<ResolutionCase> {};

// The requested dpi selects a position in the source's list, not a value to look for. In the list
// starting 75, 100, asking for 100 sends 75, the element at index 0, while 300 sends 300, at index
// 4.
TEST_P(Resolution, IsTheSourcesElementAtTheIndex) {
  const ResolutionCase& c = GetParam();
  ScannerSession s;
  s.SetDsmScript(std::string(c.list[0] ? "resolutions = " : "") + c.list + "\n");
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  ASSERT_EQ(s.OpenScanner("Noname frontend-tester", 3), 0);
  s.SetPicResolution(c.dpi);
  auto sets = Sets(s, "ICAP_XRESOLUTION");
  if (c.sent[0]) {
    // Fatal, so that sets[0] is not read from an empty list.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], std::string("MSG_SET ICAP_XRESOLUTION=") + c.sent + " -> TWRC_SUCCESS");
  } else {
    EXPECT_TRUE(sets.empty());
  }
  // The vertical resolution is expected to get no request of its own, whatever the case.
  EXPECT_TRUE(Sets(s, "ICAP_YRESOLUTION").empty());
}

// With the source's own list, 123 gives the same 200 as a request for 200, so an unknown dpi
// shares that position. In the three-element list 150 lands on index 1, hence 200, and 600 points
// past the end.
INSTANTIATE_TEST_SUITE_P(
    Caps, Resolution,
    ::testing::Values(ResolutionCase{"", 100, "100"}, ResolutionCase{"", 150, "150"},
                      ResolutionCase{"", 200, "200"}, ResolutionCase{"", 123, "200"},
                      ResolutionCase{"", 240, "240"}, ResolutionCase{"", 300, "300"},
                      ResolutionCase{"", 400, "400"}, ResolutionCase{"", 600, "600"},
                      ResolutionCase{"75, 100, 150, 200, 300, 400, 600", 300, "300"},
                      ResolutionCase{"75, 100, 150, 200, 300, 400, 600", 100, "75"},
                      // past the list: neither read nor set
                      ResolutionCase{"100, 200, 300", 600, ""}, ResolutionCase{"100, 200, 300", 150, "200"}));

class ResolutionContainer : public ::testing::TestWithParam<const char*> {};

// A single value or a range holds no list to index, so even the common 300 dpi must lead to no set
// request.
TEST_P(ResolutionContainer, OtherThanAnEnumerationSetsNothing) {
  ScannerSession s;
  s.SetDsmScript(std::string("resolution_container = ") + GetParam() + "\n");
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  ASSERT_EQ(s.OpenScanner("Noname frontend-tester", 3), 0);
  s.SetPicResolution(300);
  EXPECT_TRUE(Sets(s, "ICAP_XRESOLUTION").empty());
}

INSTANTIATE_TEST_SUITE_P(Caps, ResolutionContainer, ::testing::Values("onevalue", "range"));

struct FormatCase {
  int format;
  const char* fileFormat;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.format; }

class Format : public ::testing::TestWithParam<FormatCase> {};

// Compares the whole exchange, including order: compression 6 (JPEG) is set and read back, then
// the file format is set and read back, and the compression is read once more.
TEST_P(Format, AsksForJpegFirstThenTheFileFormat) {
  const FormatCase& c = GetParam();
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  ASSERT_EQ(s.OpenScanner("Noname frontend-tester", 3), 0);
  // Opening the scanner has already journalled its own reads. Counting them here lets the test
  // drop them and compare only what SetPicFormat adds.
  size_t before = CapRequests(s).size();
  s.SetPicFormat(c.format);
  auto got = CapRequests(s);
  got.erase(got.begin(), got.begin() + static_cast<long>(before));
  std::vector<std::string> expected = {
      "MSG_SET ICAP_COMPRESSION=6 -> TWRC_SUCCESS", "MSG_GET ICAP_COMPRESSION -> TWRC_SUCCESS",
      std::string("MSG_SET ICAP_IMAGEFILEFORMAT=") + c.fileFormat + " -> TWRC_SUCCESS",
      "MSG_GET ICAP_IMAGEFILEFORMAT -> TWRC_SUCCESS", "MSG_GET ICAP_COMPRESSION -> TWRC_SUCCESS"};
  EXPECT_EQ(got, expected);
}

// The arguments are the control's own numbers, not TWAIN's: 0 asks for JFIF (4), 1 for TIFF (0), 2
// for BMP (2) and 3 for PDF (10). Values outside that range, 4 and -1, fall back to TIFF.
INSTANTIATE_TEST_SUITE_P(Caps, Format,
                         ::testing::Values(FormatCase{0, "4"}, FormatCase{1, "0"}, FormatCase{2, "2"},
                                           FormatCase{3, "10"}, FormatCase{4, "0"}, FormatCase{-1, "0"}));

struct SetterCase {
  // Chooses the call under test: SetPicColorMode when true, SetScanSide when false.
  bool colour;
  int argument;
  // The start of the expected journal line. It stops before the return code, so a refused request
  // matches too.
  const char* set;
};

std::ostream& operator<<(std::ostream& os, const SetterCase& c) { return os << c.set; }

class Setter : public ::testing::TestWithParam<SetterCase> {};

TEST_P(Setter, SetsItsCapability) {
  const SetterCase& c = GetParam();
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  ASSERT_EQ(s.OpenScanner("Noname frontend-tester", 3), 0);
  int32_t result = c.colour ? s.SetPicColorMode(c.argument) : s.SetScanSide(c.argument);
  EXPECT_EQ(result, 0);
  bool found = false;
  // Searches every request since loading, as the setter's line comes after the reads made on
  // opening.
  for (auto& r : CapRequests(s)) found = found || r.rfind(c.set, 0) == 0;
  EXPECT_TRUE(found) << c.set;
}

// Colour mode 5 is out of range and ends as pixel type 2. Side 0 turns duplex on, while 1 and -1
// both turn it off.
INSTANTIATE_TEST_SUITE_P(Caps, Setter,
                         ::testing::Values(SetterCase{true, 0, "MSG_SET ICAP_PIXELTYPE=0"},
                                           SetterCase{true, 1, "MSG_SET ICAP_PIXELTYPE=1"},
                                           SetterCase{true, 2, "MSG_SET ICAP_PIXELTYPE=2"},
                                           SetterCase{true, 5, "MSG_SET ICAP_PIXELTYPE=2"},
                                           SetterCase{false, 0, "MSG_SET CAP_DUPLEXENABLED=1"},
                                           SetterCase{false, 1, "MSG_SET CAP_DUPLEXENABLED=0"},
                                           SetterCase{false, -1, "MSG_SET CAP_DUPLEXENABLED=0"}));

// The simulated source refuses duplex here without any script. SetScanSide still returns 0, so its
// result does not tell whether the device accepted the setting; the journal does.
TEST(Caps, DuplexIsRefusedOnASimplexDevice) {
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  ASSERT_EQ(s.OpenScanner("Noname frontend-tester", 3), 0);
  EXPECT_EQ(s.SetScanSide(0), 0);
  // Comparing the whole list also proves that the refused request is not repeated.
  EXPECT_EQ(Sets(s, "CAP_DUPLEXENABLED"), std::vector<std::string>{"MSG_SET CAP_DUPLEXENABLED=1 -> TWRC_FAILURE"});
}
