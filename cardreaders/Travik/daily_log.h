// The component's own daily log: "C:\VM\Travik_YYYYMMDD.log" (under
// $W32_ROOT through the drive map), one "[hh:mm:ss]  " line per call, all
// threads and processes appending to the same file. Key material and card
// data are never passed to it.
#pragma once

#include <string>

namespace travik {

void WriteDailyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 8-bit text in the ANSI code page (GBK) from source text (UTF-8): the log's
// Chinese lines are written as the system's other 8-bit texts are.
std::string AnsiText(const char* utf8);

}  // namespace travik
