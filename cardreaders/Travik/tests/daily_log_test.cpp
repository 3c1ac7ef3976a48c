// The daily log: one file a day under C:\VM, "[hh:mm:ss]  " lines, and no
// key text in it.
#include "component_fixture.h"
#include "daily_log.h"

#include <w32/path.h>

#include <fstream>
#include <sstream>

namespace {

using travik_test::ComponentTest;

// A file that is missing or can't be opened gives an empty string, not an error. A check that some
// text is absent would then pass on its own, so each test here also looks for text that must be
// present.
std::string LogText(const char* day) {
  std::ifstream in(w32::ToHostPath(std::string("C:\\VM\\Travik_") + day + ".log"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ComponentTest, OneFileADayWithStampedLines) {
  // SYSTEMTIME takes the day of the week before the day of the month: 12, 5, 18 is Friday, 18
  // December, which gives the file name 20261218.
  clock_.local = SYSTEMTIME{2026, 12, 5, 18, 23, 59, 58, 0};
  travik::WriteDailyLog("value is %d", 7);
  clock_.local = SYSTEMTIME{2026, 12, 6, 19, 0, 0, 1, 0};
  travik::WriteDailyLog("after midnight");
  EXPECT_NE(LogText("20261218").find("[23:59:58]  value is 7\n"), std::string::npos);
  EXPECT_EQ(LogText("20261218").find("after midnight"), std::string::npos);
  EXPECT_NE(LogText("20261219").find("[00:00:01]  after midnight\n"), std::string::npos);
}

TEST_F(ComponentTest, ChineseLinesAreAnsiText) {
  travik::WriteDailyLog("%s", travik::AnsiText("关闭串口").c_str());
  // Each of the four characters is two bytes in the Chinese ANSI code page, so UTF-8 text in the
  // log would not match.
  EXPECT_NE(LogText("20261218").find("  \xB9\xD8\xB1\xD5\xB4\xAE\xBF\xDA\n"), std::string::npos);
}

TEST_F(ComponentTest, KeyTextNeverReachesTheLog) {
  char privBuffer[130] = {}, pub[130] = {};
  char* priv = privBuffer;
  int privLength = 0, pubLength = 0;
  ASSERT_EQ(card_.GetkeyPair(&priv, &privLength, pub, &pubLength), 0);
  char* out = nullptr;
  card_.SendRandomNum("00", "AB", &out);
  const std::string log = LogText("20261218");
  // Shows that this file was written, without which the two absence checks below would prove
  // nothing.
  EXPECT_NE(log.find("enter GetkeyPair"), std::string::npos);
  EXPECT_EQ(log.find(std::string(privBuffer, 64)), std::string::npos);
  EXPECT_EQ(log.find(std::string(pub, 128)), std::string::npos);
}

}  // namespace
