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
  std::string ansi;
  for (const char* p = format; *p; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) {
      ansi = w32::WideToMultiByte(w32::Utf8ToWide(format), CP_ACP);
      format = ansi.c_str();
      break;
    }
  }
  va_list args;
  va_start(args, format);
  ScannerLog().WriteV(source, line, format, args);
  va_end(args);
}

void PurgeOldLogs() { ScannerLog().PurgePreviousMonth(); }

}  // namespace velmora
