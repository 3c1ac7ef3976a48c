// Report lengths from real report descriptors kept as fixtures, and
// descriptors cut short.
#include "hid/report_descriptor.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the descriptor parser over fixture files and over short byte strings built in the code. A
// `.hex` file holds the descriptor bytes and, on its "# expect" line, the values the parser should
// report. FixtureNames finds the files, Load turns one into a Fixture, and the first test compares
// the parsed summary with it. The second test needs no files.
struct Fixture {
  std::string name;
  std::vector<uint8_t> bytes;
  unsigned page = 0, usage = 0, input = 0, output = 0, feature = 0;
};

Fixture Load(const std::string& name) {
  Fixture f{name, {}};
  std::ifstream in(std::string(CK_HID_FIXTURES) + "/" + name);
  for (std::string line; std::getline(in, line);) {
    // Tested before the general '#' rule below, which would otherwise drop the expected values as
    // a comment.
    if (line.rfind("# expect", 0) == 0) {
      // Page and usage are hexadecimal, the lengths decimal. sscanf stops at the first mismatch,
      // so the fields after it keep their zero.
      sscanf(line.c_str(), "# expect usage_page=%x usage=%x input=%u output=%u feature=%u", &f.page,
             &f.usage, &f.input, &f.output, &f.feature);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    for (std::string hex; s >> hex;) f.bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
  }
  return f;
}

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, not an error.
  if (DIR* d = opendir(CK_HID_FIXTURES)) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.substr(n.size() - 4) == ".hex") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

TEST(ReportDescriptor, LengthsOfTheFixturesCountTheReportIdByte) {
  auto names = FixtureNames();
  // Without a minimum, a wrong fixture path would leave the loop nothing to compare and the test
  // would pass.
  ASSERT_GE(names.size(), 4u);
  for (const auto& name : names) {
    Fixture f = Load(name);
    w32::hid::DescriptorSummary s;
    EXPECT_TRUE(w32::hid::ParseReportDescriptor(f.bytes.data(), f.bytes.size(), &s)) << name;
    EXPECT_EQ(s.usagePage, f.page) << name;
    EXPECT_EQ(s.usage, f.usage) << name;
    EXPECT_EQ(s.inputLength, f.input) << name;
    EXPECT_EQ(s.outputLength, f.output) << name;
    EXPECT_EQ(s.featureLength, f.feature) << name;
  }
}

TEST(ReportDescriptor, ItemsCutShortOrAStrayPopAreRefused) {
  // The low two bits of a short item's prefix give its data size: 0x06 ends in binary 10, so two
  // bytes must follow, and only one does.
  const std::vector<std::vector<uint8_t>> bad = {
      {0x06, 0x00},              // usage page missing a data byte
      {0x75, 0x08, 0x96, 0x20},  // report count missing its second byte
      {0xFE, 0x05, 0x00, 0x01},  // long item longer than what is left
      {0xB4},                    // pop without push
  };
  for (const auto& b : bad) {
    w32::hid::DescriptorSummary s;
    EXPECT_FALSE(w32::hid::ParseReportDescriptor(b.data(), b.size(), &s)) << b.size();
  }
  w32::hid::DescriptorSummary s;
  // An empty descriptor is valid, unlike one that stops inside an item, and leaves the lengths at
  // zero.
  EXPECT_TRUE(w32::hid::ParseReportDescriptor(nullptr, 0, &s));
  EXPECT_EQ(s.featureLength, 0);
}

}  // namespace
