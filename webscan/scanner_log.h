// The control's dated log: C:\datelog\VelmoraScanner_<yyyymmdd>.log, shared
// with the scanner library it loads. The control creates the folder.
#pragma once

#include <w32/log.h>

namespace velmora {

// The writer every unit of the control logs through.
w32::DatedLog& ScannerLog();

// `format` is UTF-8 text of the control; it is written in GBK.
void WriteLog(const char* source, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Deletes last month's files of the shared name.
void PurgeOldLogs();

}  // namespace velmora

// Logs with this unit's name (each file defines kLogSource) and line.
#define VLOG(...) ::velmora::WriteLog(kLogSource, __LINE__, __VA_ARGS__)
