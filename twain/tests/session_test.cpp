// Session results and states through the exports, against our manager and
// SANE's test backend.
#include "scanner_session.h"

#include <gtest/gtest.h>

#include <w32/text.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

using velmora_test::Backend;
using velmora_test::ReadFile;
using velmora_test::ScannerSession;

namespace {

Backend Devices(int n) {
  Backend b;
  b.options["number_of_devices"] = std::to_string(n);
  return b;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(Session, ListsOneUniqueNamePerDeviceWithWindowsLineEnds) {
  ScannerSession s(Devices(2));
  ASSERT_TRUE(s.Load());
  std::string list = s.dir() + "/1.txt";
  // The refused call must not leave a file behind either, not even an empty one.
  EXPECT_FALSE(s.ListAvalibleScanner(list.c_str()));  // before InitScanner
  EXPECT_FALSE(std::filesystem::exists(list));
  ASSERT_TRUE(s.InitScanner("ignored"));
  ASSERT_TRUE(s.ListAvalibleScanner(list.c_str()));
  EXPECT_EQ(ReadFile(list), "Noname frontend-tester\r\nNoname frontend-tester 2\r\n");
  // The folder does not exist, so the list cannot be written and the call has to report it.
  EXPECT_FALSE(s.ListAvalibleScanner((s.dir() + "/missing/1.txt").c_str()));
}

TEST(Session, NoDeviceGivesAnEmptyList) {
  ScannerSession s(Devices(0));
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  std::string list = s.dir() + "/1.txt";
  // Finding no device is a success with an empty file, not a failure.
  ASSERT_TRUE(s.ListAvalibleScanner(list.c_str()));
  EXPECT_EQ(ReadFile(list), "");
}

TEST(Session, ScriptedNamesAreGbkCutAt33BytesAndUnique) {
  ScannerSession s(Devices(2));
  s.SetDsmScript(
      "name = test:0 | 扫描仪一号扫描仪一号扫描仪一号扫描仪一号\n"
      "name = test:1 | 扫描仪一号扫描仪一号扫描仪一号扫描仪一号\n");
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  std::string list = s.dir() + "/1.txt";
  ASSERT_TRUE(s.ListAvalibleScanner(list.c_str()));
  std::string gbk = w32::WideToMultiByte(L"扫描仪一号扫描仪一号扫描仪一号扫描仪一号", 936);
  // Each name is 20 characters, 40 bytes in GBK. A cut at 33 bytes would split the seventeenth
  // character, so only 16 whole ones remain.
  std::string first = gbk.substr(0, 32);                // 16 characters, 32 bytes
  // The suffix takes 2 bytes, and 32 + 2 would pass the limit of 33, so one more character is
  // dropped: 30 + 2 = 32.
  std::string second = gbk.substr(0, 30) + " 2";        // room for the suffix
  EXPECT_EQ(ReadFile(list), first + "\r\n" + second + "\r\n");
  // The shortened name with its suffix is what the control reads from the list, so it must also
  // open the device.
  EXPECT_EQ(s.OpenScanner(second.c_str(), 2), 0);
}

// A result of 0 means a source is open and 1 that no listed name matches. Case, trailing blanks
// and partial names all count as differences.
struct NameCase {
  const char* name;
  int32_t result;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) {
  // Streaming a null char pointer is undefined, and one of the cases has a null name.
  return os << "[" << (c.name ? c.name : "null") << "]";
}

class OpenScannerName : public ::testing::TestWithParam<NameCase> {};

TEST_P(OpenScannerName, MatchesTheProductNameExactly) {
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  EXPECT_EQ(s.OpenScanner(GetParam().name, 2), GetParam().result) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Session, OpenScannerName,
                         ::testing::Values(NameCase{"Noname frontend-tester", 0},
                                           NameCase{"noname frontend-tester", 1},
                                           NameCase{"Noname frontend-tester ", 1}, NameCase{"Noname", 1},
                                           NameCase{"", 1}, NameCase{nullptr, 1}));

TEST(Session, SecondOpenKeepsTheFirstSource) {
  ScannerSession s(Devices(2));
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester", 2), 0);
  // The result is 0 although the second device is not opened; the journal below shows a single
  // MSG_OPENDS.
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester 2", 2), 0);
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_IDENTITY/MSG_OPENDS").size(), 1u);
  EXPECT_FALSE(s.InitScanner(""));  // a source is open: nothing happens
  // Ending the session closes the source and then leaves no manager open either, so both closings
  // are expected once.
  s.EndScannSession();
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS -> TWRC_SUCCESS").size(), 1u);
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_PARENT/MSG_CLOSEDSM -> TWRC_SUCCESS").size(), 1u);
}

TEST(Session, InitTwiceOpensTheManagerAgain) {
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  // With no source open, a repeated call runs through again instead of being turned down.
  ASSERT_TRUE(s.InitScanner(""));
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_PARENT/MSG_OPENDSM -> TWRC_SUCCESS").size(), 2u);
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester", 2), 0);
}

TEST(Session, AfterEndScannSessionTheOldListStillMatchesButNothingOpens) {
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  ASSERT_EQ(s.OpenScanner("Noname frontend-tester", 2), 0);
  s.EndScannSession();
  // The name is still found in the list, so the result is 2 for a failed opening rather than 1 for
  // an unknown name.
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester", 2), 2);
  ASSERT_TRUE(s.InitScanner(""));
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester", 2), 0);
}

// init and open are the results expected from InitScanner and OpenScanner when the manager refuses
// the named operation.
struct RefusalCase {
  const char* refuse;
  bool init;
  int32_t open;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.refuse; }

class RefusedStep : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedStep, LeavesTheSessionWhereItStopped) {
  const RefusalCase& c = GetParam();
  ScannerSession s;
  s.SetDsmScript(std::string("refuse = ") + c.refuse + "\n");
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.InitScanner(""), c.init);
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester", 2), c.open);
  // Ending must work from whichever state the refusal left, including one where the manager was
  // never opened.
  s.EndScannSession();
}

// If the manager does not open, the list stays empty and every name gives 1. A refused MSG_OPENDS
// comes after the name has matched and gives 2, while a refused MSG_GETFIRST does not stop the
// device from opening.
INSTANTIATE_TEST_SUITE_P(Session, RefusedStep,
                         ::testing::Values(RefusalCase{"DAT_PARENT/MSG_OPENDSM", false, 1},
                                           RefusalCase{"DAT_ENTRYPOINT/MSG_GET", false, 1},
                                           RefusalCase{"DAT_IDENTITY/MSG_OPENDS", true, 2},
                                           RefusalCase{"DAT_IDENTITY/MSG_GETFIRST", true, 0}));

TEST(Session, RefusedEnableReturnsAtOnce) {
  ScannerSession s;
  s.SetDsmScript("refuse = DAT_USERINTERFACE/MSG_ENABLEDS\n");
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Prepare(2, 2, 100, 2));
  // StartScan returns nothing, so its outcome is read from the folder and the journal.
  s.StartScan(s.Pic().c_str());
  EXPECT_FALSE(std::filesystem::exists(s.Pic("page_01.bmp")));
  // A source that was never enabled must not be disabled.
  EXPECT_TRUE(s.DsmLines("DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS").empty());
  s.EndScannSession();
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS -> TWRC_SUCCESS").size(), 1u);  // state 4
}

TEST(Session, NothingLoadsBeforeInitScanner) {
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  // Without an open source these two setters answer 11.
  EXPECT_EQ(s.SetPicColorMode(1), 11);
  EXPECT_EQ(s.SetScanSide(0), 11);
  s.SetPicResolution(300);
  s.SetPicFormat(0);
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester", 2), 1);
  s.StartScan(s.Pic().c_str());
  s.EndScannSession();
  // Loading the manager alone would already write a "load" line, so an empty journal proves that
  // none of the calls above touched it.
  EXPECT_TRUE(s.DsmJournal().empty());  // not even loaded
}

TEST(Session, ManagerMissingBesideTheLibraryIsNotSearchedFor) {
  ScannerSession s;
  std::string alone = s.dir() + "/alone";
  std::filesystem::create_directories(alone);
  std::filesystem::copy_file(ck_test::BinDir() + "/libVelmoraScannerLib.so", alone + "/libVelmoraScannerLib.so");
  // The search path leads to a folder that does hold the manager. InitScanner must fail all the
  // same, because it looks only beside the library.
  setenv("W32_DLL_PATH", ck_test::BinDir().c_str(), 1);
  // RTLD_GLOBAL makes these symbols available to libraries loaded later, such as the copy opened
  // next.
  ck_test::Library w32(ck_test::BinDir() + "/libw32.so", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_TRUE(s.Load(alone + "/libVelmoraScannerLib.so"));
  EXPECT_FALSE(s.InitScanner(""));
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester", 2), 1);
  s.EndScannSession();
  EXPECT_TRUE(s.DsmJournal().empty());
  // The variable belongs to the whole process and would otherwise reach later tests.
  unsetenv("W32_DLL_PATH");
}

TEST(Session, ManagerWithoutItsEntryPointFailsInit) {
  ScannerSession s;
  s.SetDsmScript("missing = DSM_Entry\n");
  ASSERT_TRUE(s.Load());
  EXPECT_FALSE(s.InitScanner(""));
  // The second try shows that a failed start is not remembered as a successful one.
  EXPECT_FALSE(s.InitScanner(""));
  auto journal = s.DsmJournal();
  // front() on an empty vector is undefined, so the test has to stop here if there is no journal.
  ASSERT_FALSE(journal.empty());
  // The manager was found and loaded, so it is the missing entry point that made InitScanner fail.
  EXPECT_EQ(journal.front(), "load");
  EXPECT_FALSE(Contains(journal, "MSG_OPENDSM"));
}
