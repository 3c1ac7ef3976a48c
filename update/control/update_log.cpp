/*
 * Formats the control's printf-style messages into one log object, which is built on first use and
 * then shared.
 */
#include "update_log.h"

#include <cstdarg>

namespace velmora_update {

w32::DatedLog& UpdateLog() {
  static w32::DatedLog log("VelmoraUpdate", true);
  return log;
}

void WriteLog(const char* source, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  UpdateLog().WriteUtf8V(source, line, format, args);
  va_end(args);
}

}  // namespace velmora_update
