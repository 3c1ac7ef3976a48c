// The component's own daily log: "C:\VM\Travik_YYYYMMDD.log" (under
// $W32_ROOT through the drive map), one "[hh:mm:ss]  " line per call, all
// threads and processes appending to the same file. Key material and card
// data are never passed to it.
#pragma once

namespace travik {

void WriteDailyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace travik
