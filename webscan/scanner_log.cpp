#include "scanner_log.h"

#include <cstdarg>

namespace velmora {

w32::DatedLog& ScannerLog() {
  static w32::DatedLog log("VelmoraScanner", true);
  return log;
}

void WriteLog(const char* source, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ScannerLog().WriteV(source, line, format, args);
  va_end(args);
}

void PurgeOldLogs() { ScannerLog().PurgePreviousMonth(); }

}  // namespace velmora
