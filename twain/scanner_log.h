// The library's lines in the scanner control's dated log
// (C:\datelog\VelmoraScanner_yyyymmdd.log; the folder is never created here).
#pragma once

#include <w32/log.h>

namespace velmora {

w32::DatedLog& ScannerLog();
// At unload, after the last line.
void CloseScannerLog();

// Source fields of the writing units.
constexpr const char* kUnitDllMain = "dllmain.cpp";
constexpr const char* kUnitScannerLib = "scannerlib.cpp";
constexpr const char* kUnitDsmInterface = "dsminterface.cpp";
constexpr const char* kUnitTwainApp = "twainapp.cpp";
constexpr const char* kUnitTwainAppCmd = "twainappcmd.cpp";

}  // namespace velmora

#define WriteLog(unit, ...) ::velmora::ScannerLog().Write((unit), __LINE__, __VA_ARGS__)
