// The dated log: one file a day, opened, appended to and closed per line.
#include "log/log_files.h"

#include <w32/log.h>
#include <w32/path.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <cstdio>
#include <cstring>

namespace w32 {

DatedLog::DatedLog(std::string prefix, bool createsFolder, std::string folder)
    : prefix_(std::move(prefix)), createsFolder_(createsFolder), folder_(std::move(folder)) {}

void DatedLog::SetClock(LocalClock clock) { clock_ = std::move(clock); }

SYSTEMTIME DatedLog::Now() const { return clock_ ? clock_() : logfiles::LocalNow(); }

// The folder is kept as given and translated on each call. Prefix "cam" and 15 March 2024 give
// "cam_20240315.log" in it.
std::string DatedLog::FilePathFor(const SYSTEMTIME& day) const {
  return ToHostPath(folder_) + "/" + prefix_ + "_" + logfiles::DayStamp(day) + ".log";
}

std::string DatedLog::FormatLine(const SYSTEMTIME& time, const char* source, int line,
                                 std::string_view message) {
  char head[64];
  snprintf(head, sizeof head, "[%02u:%02u:%02u]  ", time.wHour % 100u, time.wMinute % 100u,
           time.wSecond % 100u);
  char lineField[32];
  snprintf(lineField, sizeof lineField, "[line:%05d]", line);
  std::string out = head;
  out += "[Source:";
  out += source ? source : "";
  out += "]";
  out += lineField;
  out += message;
  out += "\r\n";  // the file is a text file in the Windows sense
  return out;
}

void DatedLog::Write(const char* source, int line, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  WriteV(source, line, format, args);
  va_end(args);
}

void DatedLog::WriteV(const char* source, int line, const char* format, va_list args) const {
  if (!format) return;
  if (createsFolder_) {
    std::string folder = ToHostPath(folder_);
    if (!logfiles::FolderExists(folder)) logfiles::MakeFolders(folder);
  }
  // Read once, so the time in the line and the date in the file name agree even around midnight.
  SYSTEMTIME now = Now();
  std::string text = FormatLine(now, source, line, logfiles::FormatV(format, args));
  FILE* f = fopen(FilePathFor(now).c_str(), "ab");
  if (!f) return;
  // One write per line, so lines of concurrent writers never mix.
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

void DatedLog::WriteUtf8V(const char* source, int line, const char* format, va_list args) const {
  std::string ansi;
  // ASCII text needs no conversion, so the first byte from 0x80 up triggers it for the whole
  // format. The arguments are passed on unconverted. A null format skips the loop and is dropped
  // by WriteV.
  for (const char* p = format; p && *p; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) {
      ansi = WideToMultiByte(Utf8ToWide(format), CP_ACP);
      format = ansi.c_str();
      break;
    }
  }
  WriteV(source, line, format, args);
}

// Deletes by name the files of the month before the current one; older months stay. In January
// 2024 it goes to December 2023.
void DatedLog::PurgePreviousMonth() const {
  SYSTEMTIME day = Now();
  if (day.wMonth <= 1) {
    day.wMonth = 12;
    --day.wYear;
  } else {
    --day.wMonth;
  }
  // Trying 31 days suits every month: a date without a file just makes remove fail, which is
  // ignored.
  for (WORD d = 1; d <= 31; ++d) {
    day.wDay = d;
    remove(FilePathFor(day).c_str());
  }
}

}  // namespace w32
