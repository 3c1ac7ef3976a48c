/*
 * Runs a two-page native colour scan through StartScan, prints the manager's journal, and expects
 * the first BMP to hold more than its 54 header bytes.
 */
#include "scanner_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using velmora_test::ScannerSession;

TEST(Smoke, NativeColourPage) {
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 2\n");
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Prepare(2, 2, 100, 2));
  s.StartScan(s.Pic().c_str());
  for (auto& l : s.DsmJournal()) printf("%s\n", l.c_str());
  std::string bmp = velmora_test::ReadFile(s.Pic("page_01.bmp"));
  EXPECT_GT(bmp.size(), 54u);
  s.EndScannSession();
}
