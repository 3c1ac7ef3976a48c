// The update control's dated log: C:\datelog\VelmoraUpdate_<yyyymmdd>.log.
// The control creates the folder and purges nothing.
#pragma once

#include <w32/log.h>

namespace velmora_update {

w32::DatedLog& UpdateLog();

// `format` is UTF-8 text of the control; it is written in GBK.
void WriteLog(const char* source, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace velmora_update

#define ULOG(...) ::velmora_update::WriteLog(kLogSource, __LINE__, __VA_ARGS__)
