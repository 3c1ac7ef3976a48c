// Opening readers by name, single-reader mode, the handle check, closing,
// and what is told about a terminal that cannot be opened.
#include "tdla32_fixture.h"

#include <ck_test/standard_error.h>

#include <w32/fs.h>

namespace {

using namespace tdla32test;

// Loads the library and resolves its exports; lib is declared before x because members are built
// in that order and x is made from it. No reader is open at the start: each test plugs in as many
// simulated terminals as it needs and closes the handles it still holds.
class OpenClose : public ::testing::Test {
 protected:
  ck_test::Library lib{ck_test::BinDir() + "/libTDLA32.so"};
  Exports x{lib};
};

// Names are case-sensitive and only the first digit after USB counts, so "USB12" opens the first
// reader even when one is plugged. A digit above the number of readers gives -14, as "USB3" does
// with two. USB followed by 0, by a letter or by nothing gives -11, and so does AUTO with no
// reader.
TEST_F(OpenClose, NamesAndHowManyReadersThereAre) {
  struct Case {
    int readers;
    const char* name;
    int want;  // > 0: a handle
  } cases[] = {
      {1, "auto", -14}, {1, "COM1", -14}, {1, "", -14},    {1, "usb1", -14}, {2, "USB3", -14},
      {1, "USB0", -11}, {1, "USBX", -11}, {1, "USB", -11}, {0, "USB1", -14}, {0, "AUTO", -11},
      {1, "USB1", 1},   {2, "USB2", 1},   {1, "USB12", 1}, {2, "USB12", 1},
  };
  for (const auto& c : cases) {
    Plugged sim(c.readers);
    int h = x.ICC_Reader_Open(c.name);
    if (c.want > 0) {
      EXPECT_GT(h, 0) << c.name;
      // Win32 handle values are multiples of four, so a plain counter would fail here.
      EXPECT_EQ(h % 4, 0) << "handles are the platform's";
      EXPECT_EQ(x.ICC_Reader_Close(h), 0);
    } else {
      EXPECT_EQ(h, c.want) << c.readers << " readers, " << c.name;
    }
  }
  EXPECT_EQ(x.ICC_Reader_Open(nullptr), -14);
}

// A terminal held open without sharing answers as no terminal (the codes
// stay), and standard error tells which device and why.
TEST_F(OpenClose, ATerminalThatCannotBeOpenedIsToldAboutOnStandardError) {
  Plugged sim(1);
  // Share mode 0 makes every further open of the path fail until CloseHandle below.
  HANDLE held = CreateFileW(sim.Path(0).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string errors = ck_test::MakeTempDir("stderr") + "/stderr.txt";
  int usb = 0, automatic = 0;
  std::string told = ck_test::StandardErrorOf(errors, [&] {
    usb = x.ICC_Reader_Open("USB1");
    automatic = x.ICC_Reader_Open("AUTO");
  });
  EXPECT_EQ(usb, -14);
  EXPECT_EQ(automatic, -11);
  // One line for each open: the device and the reason.
  const std::string line = "TDLA32: cannot open in-process device ";
  // rfind at position 0 checks that the text starts with the line; the search after it begins past
  // that first match, so it succeeds only if the second open wrote a line too.
  EXPECT_EQ(told.rfind(line, 0), 0u) << told;
  EXPECT_NE(told.find(line, line.size()), std::string::npos) << told;
  EXPECT_NE(told.find("(072f:90d5): busy (opened elsewhere without sharing)\n"), std::string::npos) << told;
  CloseHandle(held);
  int h = 0;
  told = ck_test::StandardErrorOf(errors, [&] { h = x.ICC_Reader_Open("USB1"); });
  EXPECT_GT(h, 0);
  EXPECT_EQ(told, "");
  EXPECT_EQ(x.ICC_Reader_Close(h), 0);
}

// The return value would be the same from any reader, so the journals tell which one was asked:
// USB9 must reach index 8 and leave the other ten without a request.
TEST_F(OpenClose, TheDigitPicksTheReaderInOrderAmongTheFirstTen) {
  Plugged sim(11);
  int h = x.ICC_Reader_Open("USB9");
  ASSERT_GT(h, 0);
  EXPECT_EQ(x.PICC_Reader_FindCard(h), 0);
  for (size_t i = 0; i < 11; ++i) {
    bool asked = !sim[i].Requests().empty();
    EXPECT_EQ(asked, i == 8) << i;
  }
  x.ICC_Reader_Close(h);
}

TEST_F(OpenClose, AutoTakesOverTheProcessUntilItsHandleIsClosed) {
  Plugged sim(2);
  int usb1 = x.ICC_Reader_Open("USB1");
  ASSERT_GT(usb1, 0);
  int single = x.ICC_Reader_Open("AUTO");
  ASSERT_GT(single, 0);
  EXPECT_EQ(x.PICC_Reader_FindCard(usb1), -12) << "only the single handle passes";
  int again = x.ICC_Reader_Open("USB2");  // opens the first reader again
  ASSERT_GT(again, 0);
  EXPECT_EQ(x.PICC_Reader_FindCard(single), -12);
  // Emptied so that the single request counted below can only come from the new handle, which
  // reaches the first reader although USB2 was asked for.
  sim[0].ClearJournal();
  sim[1].ClearJournal();
  EXPECT_EQ(x.PICC_Reader_FindCard(again), 0);
  EXPECT_EQ(sim[0].Requests().size(), 1u);
  EXPECT_TRUE(sim[1].Requests().empty());
  EXPECT_EQ(x.ICC_Reader_Close(again), 0);
  // Out of single-reader mode, the USB1 entry counts again.
  EXPECT_EQ(x.PICC_Reader_FindCard(usb1), 0);
  EXPECT_EQ(x.ICC_Reader_Close(usb1), 0);
}

TEST_F(OpenClose, ClosingTwiceOrABadHandleGivesMinus12AndSendsNothing) {
  Plugged sim(1);
  int h = x.ICC_Reader_Open("USB1");
  ASSERT_GT(h, 0);
  sim[0].ClearJournal();
  EXPECT_EQ(x.ICC_Reader_Close(h), 0);
  EXPECT_EQ(x.ICC_Reader_Close(h), -12);
  // The closed handle is tried again beside values that were not handed out. The null buffers show
  // that the handle is checked before the arguments are used.
  for (int bad : {0, -4, 4000, h}) {
    EXPECT_EQ(x.ICC_Reader_Close(bad), -12) << bad;
    EXPECT_EQ(x.PICC_Reader_FindCard(bad), -12) << bad;
    EXPECT_EQ(x.PICC_Reader_Application(bad, 0, nullptr, nullptr), -12);
  }
  EXPECT_TRUE(sim[0].Journal().empty());
}

// The handle outlives its device: exchanges fail with each function's own code, -1 or -100, while
// closing still gives 0 because the entry is there to remove.
TEST_F(OpenClose, AnUnpluggedReaderFailsItsExchanges) {
  Plugged sim(1);
  int h = x.ICC_Reader_Open("USB1");
  ASSERT_GT(h, 0);
  sim.Unplug(0);
  EXPECT_EQ(x.PICC_Reader_FindCard(h), -1);
  EXPECT_EQ(x.PICC_Reader_ID_Request(h), -100);
  unsigned char r[64];
  EXPECT_EQ(x.PICC_Reader_Application(h, 2, r, r), -1);
  EXPECT_EQ(x.ICC_Reader_Close(h), 0);
  EXPECT_EQ(x.ICC_Reader_Open("USB1"), -14) << "no reader any more";
}

}  // namespace
