// The updater's dated log: C:\datelog\Update_<yyyymmdd>.log. The updater
// does not create the folder: while it is missing, lines are lost.
#pragma once

#include <w32/log.h>

namespace vm_update {

w32::DatedLog& ServiceLog();

// `format` is UTF-8 text of the updater; it is written in GBK.
void WriteLog(const char* source, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace vm_update

#define SLOG(...) ::vm_update::WriteLog(kLogSource, __LINE__, __VA_ARGS__)
