// The outside-library loader over a real stand-in library.
#include "vendor_library.h"

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using adapters::VendorLibrary;

// One counter serves the whole test program, so SetUp sets it back to 0 before each fixture test.
// A count that does not move across a GetProc means the answer came without a lookup.
std::atomic<int> lookups{0};

// Given to the loader in place of GetProcAddress: it still returns real addresses, while cached
// answers bypass it and leave the count alone.
FARPROC CountingLookup(HMODULE module, const char* name) {
  ++lookups;
  return GetProcAddress(module, name);
}

std::string ReaderLibrary() { return ck_test::BinDir() + "/CardRFID/libYuIDCard_RFID.so"; }

class VendorLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { lookups = 0; }
  VendorLibrary library_{&CountingLookup};
};

// With no module GetProc returns null before it reaches the lookup function, so the count stays 0.
TEST_F(VendorLibraryTest, BeforeLoadEveryWrapperAnswersMissing) {
  EXPECT_FALSE(library_.loaded());
  EXPECT_EQ(library_.GetProc("OpenUSBPort"), nullptr);
  EXPECT_EQ(library_.Call<int()>("OpenUSBPort"), adapters::kMissingEntry);
  EXPECT_EQ(lookups, 0);
}

TEST_F(VendorLibraryTest, PresentNamesAreLookedUpOnceMissingOnesEveryTime) {
  ASSERT_TRUE(library_.Load(ReaderLibrary()));
  struct Case {
    const char* name;
    bool present;
    // Count after asking twice for one name: 1 when the first address was cached, 2 when the first
    // answer was null and therefore not kept.
    int lookupsAfterTwo;
  };
  const Case cases[] = {{"OpenUSBPort", true, 1}, {"NoSuchEntry", false, 2}};
  for (const Case& c : cases) {
    lookups = 0;
    FARPROC first = library_.GetProc(c.name);
    FARPROC second = library_.GetProc(c.name);
    EXPECT_EQ(first != nullptr, c.present) << c.name;
    EXPECT_EQ(first, second) << c.name;
    EXPECT_EQ(lookups, c.lookupsAfterTwo) << c.name;
  }
  EXPECT_EQ(library_.Call<int()>("NoSuchEntry"), adapters::kMissingEntry);
  EXPECT_EQ(library_.Call<int()>("CloseUSBPort"), 0);
}

TEST_F(VendorLibraryTest, ASecondLoadEmptiesTheCache) {
  std::string copy = ck_test::MakeTempDir("copy") + "/libYuIDCard_RFID.so";
  std::filesystem::copy_file(ReaderLibrary(), copy);
  // Held open here, so the copy cannot land where the first one was.
  HMODULE held = LoadLibraryA(ReaderLibrary().c_str());
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(library_.Load(ReaderLibrary()));
  FARPROC fromFirst = library_.GetProc("OpenUSBPort");
  ASSERT_NE(fromFirst, nullptr);
  ASSERT_TRUE(library_.Load(copy));
  // Counted afresh after the second Load: a leftover cache entry would keep this at 0 and hand out
  // an address inside the first library.
  lookups = 0;
  FARPROC fromSecond = library_.GetProc("OpenUSBPort");
  EXPECT_EQ(lookups, 1);
  ASSERT_NE(fromSecond, nullptr);
  EXPECT_NE(fromSecond, fromFirst);
  library_.Unload();
  FreeLibrary(held);
  EXPECT_FALSE(library_.loaded());
  EXPECT_EQ(library_.GetProc("OpenUSBPort"), nullptr);
}

TEST_F(VendorLibraryTest, AFailedLoadSaysSoAndLeavesNoLibrary) {
  // Starts from a loaded library because Load lets go of the old one before trying the new, so a
  // failure must leave neither.
  ASSERT_TRUE(library_.Load(ReaderLibrary()));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(library_.Load(ck_test::MakeTempDir("empty") + "/libNothing.so"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadLibrary failed\n");
  EXPECT_FALSE(library_.loaded());
  EXPECT_EQ(library_.Call<int()>("OpenUSBPort"), adapters::kMissingEntry);
}

TEST_F(VendorLibraryTest, LookupsFromSeveralThreadsAgree) {
  ASSERT_TRUE(library_.Load(ReaderLibrary()));
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<FARPROC> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < 200; ++n) seen[i] = library_.GetProc(n % 2 ? "DetectIDCard" : "ReadIDCard");
    });
  for (std::thread& t : threads) t.join();
  // Every thread ends on an odd lookup: the same address for all.
  for (FARPROC p : seen) EXPECT_EQ(p, library_.GetProc("DetectIDCard"));
}

TEST(ModuleDirectory, CutsBeforeTheLastBackslash) {
  struct Case {
    const char* path;
    const char* folder;
  };
  // In the second row the last backslash is at index 2, which leaves "C:". In the last row it is
  // at index 0, where a cut would leave an empty folder, so the path comes back whole.
  const Case cases[] = {
      {"Z:\\opt\\kit\\camera3\\vistrel.dll", "Z:\\opt\\kit\\camera3"},
      {"C:\\vistrel.dll", "C:"},
      {"vistrel.dll", "vistrel.dll"},
      {"\\vistrel.dll", "\\vistrel.dll"},
  };
  for (const Case& c : cases) EXPECT_EQ(VendorLibrary::CutDirectory(c.path), c.folder) << c.path;
  std::string own = VendorLibrary::ModuleDirectory(reinterpret_cast<const void*>(&CountingLookup));
  // rfind with position 0 can only match at the start, which makes this a prefix test.
  EXPECT_EQ(own.rfind("Z:\\", 0), 0u) << own;
  EXPECT_NE(own.back(), '\\');
}

}  // namespace
