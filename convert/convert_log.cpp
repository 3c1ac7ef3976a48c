#include "convert_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "convert_qt.h"

namespace {

std::string LogFolder() {
  std::string home = convert_qt::HomePath();
  if (home.empty() || home.back() != '/') home += '/';
  return home + "AppData/pemdar/convert";
}

// The record as the Windows build's text-mode file stored it: its own
// "\r\n" became CR CR LF and the "\n" written after it CR LF.
std::string FormatRecord(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "%d-%d-%d  %02d:%02d:%02d :", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp + text + "\r\r\n\r\n";
}

}  // namespace

std::string LogFilePath() { return LogFolder() + "/Record.log"; }

void LogMessage(const std::string& text) {
  const std::string folder = LogFolder();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec) && !std::filesystem::create_directories(folder, ec))
    convert_qt::DebugOutput("Can't mkdir!");
  std::FILE* file = std::fopen(LogFilePath().c_str(), "ab");
  if (!file) {
    convert_qt::DebugOutput("Can't open the file!");
    return;
  }
  const std::string record = FormatRecord(text);
  std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
}
