// Small file helpers shared by the log writers.
#pragma once

#include <w32/types.h>

#include <cstdarg>
#include <string>

namespace w32 {
namespace logfiles {

// Creates a host folder and its missing parents; true when it exists after.
bool MakeFolders(const std::string& hostPath);
bool FolderExists(const std::string& hostPath);

// "yyyymmdd" of a local date.
std::string DayStamp(const SYSTEMTIME& day);

// printf into a string of the needed size.
std::string FormatV(const char* format, va_list args);

// The local time now, to the millisecond.
SYSTEMTIME LocalNow();

}  // namespace logfiles
}  // namespace w32
