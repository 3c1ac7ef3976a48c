// The port list: the interface class over the ComPortMap, ports in use
// left out, descriptions and the port numbers the component searches.
#include "com_ports.h"
#include "serial_port_list.h"

#include <w32/fs.h>
#include <w32/handle.h>

#include <gtest/gtest.h>

namespace {

using travik::SSerInfo;

// The entries of the test's own ports (COM12 to COM16): the machine may
// have serial ports of its own.
std::vector<SSerInfo> Ours(const std::vector<SSerInfo>& list) {
  // Paths are compared whole and the list's order is kept, so the tests can check entries by
  // index.
  std::vector<SSerInfo> out;
  for (const SSerInfo& info : list)
    for (int n = 12; n <= 16; ++n)
      if (info.strDevPath == "\\\\.\\COM" + std::to_string(n)) out.push_back(info);
  return out;
}

TEST(SerialPortList, MapPortsAreListedAndHeldOnesLeftOut) {
  travik_test::ComPorts ports({{12, "USB Serial"}, {13, "Qualcomm HS-USB Diagnostics"}, {14, "QMB modem"},
                               {15, ""}, {16, "Held"}});
  // Share mode 0 makes this open exclusive, which is what puts COM16 in use during the first
  // listing.
  HANDLE held = CreateFileA("\\\\.\\COM16", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::vector<SSerInfo> all(3);
  // Left in place, this stale entry would pass the filter in Ours and make the count five instead
  // of four.
  all[0].strDevPath = "\\\\.\\COM12";  // the list is cleared first
  travik::EnumSerialPorts(all);
  CloseHandle(held);
  std::vector<SSerInfo> list = Ours(all);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].strDevPath, "\\\\.\\COM12");
  EXPECT_EQ(list[0].strFriendlyName, "USB Serial (COM12)");
  EXPECT_EQ(list[0].strPortDesc, "USB Serial");
  EXPECT_EQ(list[0].bUsbDevice, 0);
  // COM15 has an empty description in the map, so a general name takes its place.
  EXPECT_EQ(list[3].strFriendlyName, "Communications Port (COM15)");
  std::vector<std::string> kept;
  // COM13 and COM14 are dropped for their Qualcomm and QMB names, and the callback receives only
  // the names that were kept.
  EXPECT_EQ(travik::PortNumbers(list, [&](const std::string& n) { kept.push_back(n); }),
            (std::vector<int>{12, 15}));
  EXPECT_EQ(kept, (std::vector<std::string>{"USB Serial (COM12)", "Communications Port (COM15)"}));

  travik::EnumSerialPorts(all);
  EXPECT_EQ(Ours(all).size(), 5u) << "the released port is back";
}

// The first run of digits counts, wherever it stands: "Port COM7x (COM9)" gives 7 and "ab34" gives
// 34. A name without digits stays in the result as 0, unlike a left-out name, which adds nothing.
// A run too long for an int comes out as 999999999.
TEST(SerialPortList, NumbersFromFriendlyNames) {
  struct Case {
    const char* name;
    int number;  // -1: left out
  } cases[] = {{"Prolific USB-to-Serial (COM12)", 12}, {"COM3", 3}, {"Port COM7x (COM9)", 7},
               {"ab34", 34},  {"x", 0}, {"", 0}, {"Qualcomm (COM5)", -1}, {"QMB (COM6)", -1},
               {"COM99999999999999999999", 999999999}};
  for (const Case& c : cases) {
    std::vector<SSerInfo> list(1);
    list[0].strFriendlyName = c.name;
    std::vector<int> numbers = travik::PortNumbers(list, nullptr);
    if (c.number < 0) {
      EXPECT_TRUE(numbers.empty()) << c.name;
    } else {
      ASSERT_EQ(numbers.size(), 1u) << c.name;
      EXPECT_EQ(numbers[0], c.number) << c.name;
    }
  }
}

TEST(SerialPortList, FinishingFillsAndCutsTexts) {
  // An empty friendly name takes the port name. An empty description takes the friendly name, cut
  // at the first " (" if the name ends in ")": "A (B) (COM4)" becomes "A", while "Serial (COM3) x"
  // stays whole. A description already given is kept.
  struct Case {
    const char* portName;
    const char* friendly;
    const char* desc;
    const char* wantFriendly;
    const char* wantDesc;
  } cases[] = {{"COM1", "", "", "COM1", "COM1"},
               {"", "USB Serial (COM3)", "", "USB Serial (COM3)", "USB Serial"},
               {"", " (COM3)", "", " (COM3)", " (COM3)"},  // " (" at the first character stays
               {"", "Serial (COM3) x", "", "Serial (COM3) x", "Serial (COM3) x"},
               {"", "A (B) (COM4)", "", "A (B) (COM4)", "A"},
               {"", "Named (COM5)", "Given", "Named (COM5)", "Given"}};
  for (const Case& c : cases) {
    std::vector<SSerInfo> list(2);
    // The predicate returns false for this path, so the entry must go and the case under test
    // moves to index 0.
    list[0].strDevPath = "gone";
    list[1] = {"\\\\.\\COM1", c.portName, c.friendly, 0, c.desc};
    travik::FinishPortList(list, [](const std::string& path) { return path != "gone"; });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].strFriendlyName, c.wantFriendly) << c.friendly;
    EXPECT_EQ(list[0].strPortDesc, c.wantDesc) << c.friendly;
  }
}

}  // namespace
