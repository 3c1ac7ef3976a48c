#include "scanner_log.h"

#include <w32/text.h>
#include <w32/unicode.h>

#include <cstdarg>
#include <string>

namespace velmora {

w32::DatedLog& ScannerLog() {
  static w32::DatedLog log("VelmoraScanner", true);
  return log;
}

void WriteLog(const char* source, int line, const char* format, ...) {
  // The control's own texts are written in the ANSI code page (GBK), as the
  // log's other writers do; what the arguments carry is written unchanged.
  va_list args;
  va_start(args, format);
  ScannerLog().WriteUtf8V(source, line, format, args);
  va_end(args);
}

void PurgeOldLogs() { ScannerLog().PurgePreviousMonth(); }

}  // namespace velmora
