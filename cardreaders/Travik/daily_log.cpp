/*
 * Appends time-stamped lines to a log file named after the local date, and converts UTF-8 source
 * text to the ANSI code page for callers that log it. Nothing is kept open between calls: each
 * line is built in a fixed buffer, then the file is opened, appended to and closed.
 */
#include "daily_log.h"

#include "clock.h"

#include <w32/fs.h>
#include <w32/path.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace travik {

std::string AnsiText(const char* utf8) {
  const std::wstring wide = w32::Utf8ToWide(utf8);
  // The first call measures and the second fills. The explicit length keeps a terminator out of
  // the count, and empty or failed conversion gives an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

void WriteDailyLog(const char* format, ...) {
  // One clock reading serves both the file name and the stamp, so a line written around midnight
  // can't carry a time from a different day than its file.
  const SYSTEMTIME now = CurrentClock().LocalTime();
  SHCreateDirectoryExA(nullptr, "C:\\VM", nullptr);
  char name[64];
  std::snprintf(name, sizeof name, "C:\\VM\\Travik_%04d%02d%02d.log", now.wYear, now.wMonth, now.wDay);
  char line[1024];
  int n = std::snprintf(line, sizeof line, "[%02d:%02d:%02d]  ", now.wHour, now.wMinute, now.wSecond);
  va_list args;
  va_start(args, format);
  std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n), format, args);
  va_end(args);
  // The newline is added outside the 1024-byte buffer, so a message cut to fit still ends its
  // line.
  std::string text = line;
  text += '\n';
  // One append per line: lines of different writers never cut each other.
  FILE* f = std::fopen(w32::ToHostPath(std::string_view(name)).c_str(), "ab");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace travik
