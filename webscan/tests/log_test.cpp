/*
 * Runs the dated log against a drive emulated on the host, with a clock set by each test so that
 * file names and time stamps are known in advance. One test writes lines and compares the whole
 * file byte for byte; the other plants files of several months and checks which of them a purge
 * removes. The clock has to be set before WriteLog or PurgeOldLogs, since both take the date from
 * it.
 */
#include "scanner_log.h"

#include <w32/path.h>
#include <w32/text.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora {
namespace {

// The default time has single digits in each part, so missing zero padding would show: 9, 5, 7
// must appear as 09:05:07.
SYSTEMTIME At(int y, int m, int d, int hh = 9, int mm = 5, int ss = 7) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(hh);
  t.wMinute = static_cast<WORD>(mm);
  t.wSecond = static_cast<WORD>(ss);
  return t;
}

std::string Read(const std::string& host) {
  // Binary mode keeps the \r\n endings that the comparison expects.
  std::ifstream in(host, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0;
}

TEST(ScannerLog, FirstLineCreatesTheFolderAndKeepsGbkBytes) {
  ScannerLog().SetClock([] { return At(2024, 3, 15); });
  std::string folder = w32::ToHostPath(std::string("C:\\datelog"));
  // Removes what earlier runs left, so the first WriteLog has to create the folder and the file
  // holds just these three lines.
  std::filesystem::remove_all(folder);
  WriteLog("ctrl", 2160, "enter %s", "VM_EndScan");
  WriteLog("ctrl", 7, "%s", "\xc9\xa8\xc3\xe8");  // GBK text stays as it is
  WriteLog("ctrl", 8, "文件夹创建成功");               // the control's own text goes in GBK
  std::string file = w32::ToHostPath(std::string("C:\\datelog\\VelmoraScanner_20240315.log"));
  EXPECT_EQ(Read(file),
            "[09:05:07]  [Source:ctrl][line:02160]enter VM_EndScan\r\n"
            "[09:05:07]  [Source:ctrl][line:00007]\xc9\xa8\xc3\xe8\r\n"
            "[09:05:07]  [Source:ctrl][line:00008]" +
                w32::WideToMultiByte(L"文件夹创建成功", 936) + "\r\n");
}

TEST(ScannerLog, PurgeDeletesLastMonthOnly) {
  auto name = [](int y, int m, int d) {
    char buf[64];
    snprintf(buf, sizeof buf, "C:\\datelog\\VelmoraScanner_%04d%02d%02d.log", y, m, d);
    return w32::ToHostPath(std::string(buf));
  };
  // The files below are planted without WriteLog, so nothing else would create the folder.
  mkdir(w32::ToHostPath(std::string("C:\\datelog")).c_str(), 0755);
  for (auto [y, m, d] : {std::tuple{2024, 2, 1}, {2024, 2, 29}, {2024, 1, 31}, {2023, 12, 5}})
    std::ofstream(name(y, m, d)) << "x";
  // With the clock in March, February goes, including the 29th of a leap year. January stays:
  // older months are not caught up on.
  ScannerLog().SetClock([] { return At(2024, 3, 15); });
  PurgeOldLogs();
  EXPECT_FALSE(Exists(name(2024, 2, 1)));
  EXPECT_FALSE(Exists(name(2024, 2, 29)));
  EXPECT_TRUE(Exists(name(2024, 1, 31)));
  // In January the month before is December of the previous year, so both numbers have to change.
  ScannerLog().SetClock([] { return At(2024, 1, 10); });
  PurgeOldLogs();
  EXPECT_FALSE(Exists(name(2023, 12, 5)));
  EXPECT_TRUE(Exists(name(2024, 1, 31)));
}

}  // namespace
}  // namespace velmora
