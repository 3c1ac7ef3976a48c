/*
 * Passes the updater's printf-style messages to a single log object, created at the first message
 * and reused afterwards.
 */
#include "service_log.h"

#include <cstdarg>

namespace vm_update {

w32::DatedLog& ServiceLog() {
  static w32::DatedLog log("Update", false);
  return log;
}

void WriteLog(const char* source, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ServiceLog().WriteUtf8V(source, line, format, args);
  va_end(args);
}

}  // namespace vm_update
