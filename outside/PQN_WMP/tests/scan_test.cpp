// The scripted scan as discovery sees it through the built library.
#include "pqn_wmp.h"

#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using InitFn = int (*)(int);
using InfoFn = int (*)(PQN_WMP_DeviceInfo*, int*);
using UnInitFn = void (*)();

// gtest builds a new fixture for each test, so each one starts with its own script and journal
// helper.
class ScanTest : public ::testing::Test {
 protected:
  void Script(const std::string& text) { files_.WriteScript(text); }
  std::string Journal() { return files_.JournalText(); }

  ck_test::ScriptAndJournal files_{"PQN_WMP_SCRIPT", "PQN_WMP_JOURNAL", "pqn"};
};

TEST_F(ScanTest, WithoutScriptNothingIsFound) {
  ck_test::Library lib(ck_test::BinDir() + "/libPQN_WMP.so");
  ASSERT_TRUE(lib.ok()) << lib.error();
  auto init = lib.Get<InitFn>("PQN_WMP_ScanDevice_Init");
  auto info = lib.Get<InfoFn>("PQN_WMP_Scan_GetDeviceInfo");
  auto uninit = lib.Get<UnInitFn>("PQN_WMP_ScanDevice_UnInit");
  ASSERT_TRUE(init && info && uninit);
  PQN_WMP_DeviceInfo record;
  // The pattern shows whether the library writes to the record: with nothing found, the address
  // must still hold 0x5A. The 9 in `count`, in contrast, has to be overwritten with 0.
  std::memset(&record, 0x5A, sizeof record);
  int count = 9;
  EXPECT_EQ(init(1), 0);
  EXPECT_EQ(info(&record, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(record.address[0], 0x5A);
  uninit();
  EXPECT_EQ(Journal(),
            "PQN_WMP_ScanDevice_Init 1 -> 0\nPQN_WMP_Scan_GetDeviceInfo -> 0 count 0\nPQN_WMP_ScanDevice_UnInit\n");
}

// Walks through the script by call number. Initialisations 1 and 2 fail and the third succeeds;
// information call 1 fails, call 2 finds nothing, and call 3 reports both devices but hands over
// only the first.
TEST_F(ScanTest, ScriptedFailuresThenTheFirstDevice) {
  Script("# two streamers, found late\ninit_failures=2\ninfo_failures=1\nempty_answers=1\n"
         "device=192.168.1.20\ndevice=10.0.0.9\n");
  ck_test::Library lib(ck_test::BinDir() + "/libPQN_WMP.so");
  ASSERT_TRUE(lib.ok()) << lib.error();
  auto init = lib.Get<InitFn>("PQN_WMP_ScanDevice_Init");
  auto info = lib.Get<InfoFn>("PQN_WMP_Scan_GetDeviceInfo");
  auto uninit = lib.Get<UnInitFn>("PQN_WMP_ScanDevice_UnInit");
  EXPECT_EQ(init(1), -1);
  EXPECT_EQ(init(1), -1);
  EXPECT_EQ(init(1), 0);
  PQN_WMP_DeviceInfo record;
  int count = 0;
  EXPECT_EQ(info(&record, &count), -1);
  EXPECT_EQ(info(&record, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(info(&record, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(record.address, "192.168.1.20");
  // The scripted failures are used up by now, so the -1 comes from the null record alone.
  EXPECT_EQ(info(nullptr, &count), -1);

  // The next scan starts the script over.
  uninit();
  // The un-initialisation dropped the call counters, so this is call 1 again and falls under
  // init_failures=2.
  EXPECT_EQ(init(1), -1);
}

// Of the 26 letters only the 20 up to "t" fit. The string is built with an explicit length because
// no terminator follows them in the field. No initialisation is needed first, as the information
// call starts the scan itself.
TEST_F(ScanTest, AddressFillsItsTwentyBytesWithoutTerminator) {
  Script("device=abcdefghijklmnopqrstuvwxyz\n");
  ck_test::Library lib(ck_test::BinDir() + "/libPQN_WMP.so");
  auto info = lib.Get<InfoFn>("PQN_WMP_Scan_GetDeviceInfo");
  ASSERT_NE(info, nullptr);
  PQN_WMP_DeviceInfo record;
  int count = 0;
  EXPECT_EQ(info(&record, &count), 0);
  EXPECT_EQ(std::string(record.address, sizeof record.address), "abcdefghijklmnopqrst");
}

// scan.cpp leaves this entry point out when PQN_WMP_WITHOUT_UNINIT is defined. Callers that bind
// by name must cope with a library that has the other two but not this one.
TEST_F(ScanTest, VariantWithoutUnInitLacksOnlyThatEntryPoint) {
  ck_test::Library lib(ck_test::BinDir() + "/testlibs/pqn_wmp_without_uninit/libPQN_WMP.so");
  ASSERT_TRUE(lib.ok()) << lib.error();
  EXPECT_NE(lib.Symbol("PQN_WMP_ScanDevice_Init"), nullptr);
  EXPECT_NE(lib.Symbol("PQN_WMP_Scan_GetDeviceInfo"), nullptr);
  EXPECT_EQ(lib.Symbol("PQN_WMP_ScanDevice_UnInit"), nullptr);
}

}  // namespace
