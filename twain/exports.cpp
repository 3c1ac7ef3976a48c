// The library's nine exports and its load and unload.
#include "dsm_interface.h"
#include "freeimage_setup.h"
#include "scanner_log.h"
#include "twain_app_cmd.h"

#include <w32/module.h>
#include <w32/path.h>

#include <cstdio>
#include <cstring>
#include <string>

#define VELMORA_EXPORT extern "C" W32_EXPORT

namespace velmora {

HMODULE g_hModule = nullptr;

namespace {

// Its address lies inside this library's image, which is how OwnModule finds the library's module
// instead of the host program's.
const char kModuleAnchor = 0;

HMODULE OwnModule() {
  if (!g_hModule) g_hModule = w32::ModuleFromAddress(&kModuleAnchor);
  return g_hModule;
}

// This library's folder (with its trailing backslash) from its module path
// in a 128-byte buffer; false when the path does not fit.
bool LibraryFolder(std::string* folder) {
  char modulePath[128] = {};
  DWORD n = GetModuleFileNameA(OwnModule(), modulePath, sizeof modulePath);
  // A result that fills the buffer may have been cut off, so lengths from 127 up are refused and
  // 126 characters is the longest path accepted.
  if (n == 0 || n >= sizeof modulePath - 1) return false;
  std::string path(modulePath, n);
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) return false;
  *folder = path.substr(0, cut + 1);
  return true;
}

// Runs when the library is loaded, so the command object exists before a host can call an export;
// the exports use the pointer without testing it.
__attribute__((constructor)) void OnAttach() {
  OwnModule();
  ScannerLog().PurgePreviousMonth();
  gpTwainApplicationCMD = new TwainAppCMD;
  StartFreeImage();
}

// Largely the reverse of loading. The manager is released after the command object is deleted, so
// it stays loaded during that destructor, and the log closes last so that the earlier steps can
// still write to it.
__attribute__((destructor)) void OnDetach() {
  StopFreeImage();
  delete gpTwainApplicationCMD;
  gpTwainApplicationCMD = nullptr;
  FreeDSMLib();
  CloseScannerLog();
}

}  // namespace
}  // namespace velmora

using velmora::gpTwainApplicationCMD;
using velmora::kUnitDllMain;
using velmora::kUnitScannerLib;

// Succeeds only when connectDSM leaves the state at 3, which is TWAIN's state for an open manager.
// The argument is ignored; the path comes from the library's own folder.
VELMORA_EXPORT bool InitScanner(const char* /*notRead*/) {
  WriteLog(kUnitDllMain, "enter InitScanner");
  std::string folder;
  bool fits = velmora::LibraryFolder(&folder);
  std::string dllPath = folder + "TWAINDSM.dll";
  // 127 characters and the terminator fill 128 bytes. The file name takes 12, so the folder may
  // have at most 115, including its backslash.
  if (!fits || dllPath.size() > 127) {
    WriteLog(kUnitDllMain, "the library's folder is too long for the DSM path");
    WriteLog(kUnitDllMain, "leave InitScanner");
    return false;
  }
  gpTwainApplicationCMD->m_libraryFolder = folder;
  WriteLog(kUnitDllMain, "m_dllPath is %s", dllPath.c_str());
  WriteLog(kUnitDllMain, "leave InitScanner");
  gpTwainApplicationCMD->connectDSM(dllPath.c_str());
  WriteLog(kUnitDllMain, "OpenDSM test1");
  if (gpTwainApplicationCMD->m_DSMState == 3) return true;
  WriteLog(kUnitDllMain, "OpenDSM");
  return false;
}

// Writes one product name per line. It needs an open manager, state 3 or higher; with no sources
// it leaves an empty file and returns true.
VELMORA_EXPORT bool ListAvalibleScanner(const char* listFile) {
  if (!listFile || gpTwainApplicationCMD->m_DSMState < 3) return false;
  FILE* f = fopen(w32::ToHostPath(std::string(listFile)).c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const TW_IDENTITY& source : gpTwainApplicationCMD->m_DataSources) {
    // The name is a fixed-size field, so the length is bounded by the field in case it has no
    // terminator.
    std::string line(source.ProductName, strnlen(source.ProductName, sizeof source.ProductName));
    line += "\r\n";  // a text file in the Windows sense
    // The write stands before `ok`, so later names are still written after one fails.
    ok = fwrite(line.data(), 1, line.size(), f) == line.size() && ok;
  }
  // Closing comes first because it also flushes: a full disk may show up only here, and the file
  // must be closed in either case.
  return fclose(f) == 0 && ok;
}

// Returns 0 when the source is open, 1 when no source has that name and 2 when it was found but
// did not reach state 4. The mode is stored before the search, so it changes even when the result
// is 1.
VELMORA_EXPORT int32_t OpenScanner(const char* scannerName, int32_t nMode) {
  velmora::m_mechMode = nMode;
  WriteLog(kUnitScannerLib, "scannerName is:[%s]", scannerName ? scannerName : "");
  WriteLog(kUnitScannerLib, "nMode is:[%d]", nMode);
  int64_t scannerId = -1;
  if (scannerName) {
    for (const TW_IDENTITY& source : gpTwainApplicationCMD->m_DataSources) {
      // strncmp stops at the field's size, so a longer name that merely begins with the field's
      // contents would match; the length test rules that out.
      if (strncmp(source.ProductName, scannerName, sizeof source.ProductName) == 0 &&
          strlen(scannerName) < sizeof source.ProductName) {
        scannerId = source.Id;
        break;
      }
    }
  }
  WriteLog(kUnitScannerLib, "scannerID is %d", static_cast<int>(scannerId));
  if (scannerId < 0) return 1;
  gpTwainApplicationCMD->openSource(static_cast<int>(scannerId));
  WriteLog(kUnitScannerLib, "gpTwainApplicationCMD->m_DSMState is %d", gpTwainApplicationCMD->m_DSMState);
  return gpTwainApplicationCMD->m_DSMState == 4 ? 0 : 2;
}

VELMORA_EXPORT int32_t SetPicResolution(int32_t dpi) {
  gpTwainApplicationCMD->SetResolution(dpi);
  return 0;
}

VELMORA_EXPORT int32_t SetPicFormat(int32_t format) {
  gpTwainApplicationCMD->SetFormat(format);
  return 0;
}

// Unlike the two setters above, this passes the command object's result on to the caller.
VELMORA_EXPORT int32_t SetPicColorMode(int32_t mode) { return gpTwainApplicationCMD->SetColorMode(mode); }

VELMORA_EXPORT int32_t SetScanSide(int32_t side) { return gpTwainApplicationCMD->SetSide(side); }

VELMORA_EXPORT void StartScan(const char* picName) {
  WriteLog(kUnitDllMain, "enter StartScan");
  if (!picName) {
    WriteLog(kUnitDllMain, "no picture name");
  } else {
    gpTwainApplicationCMD->EnableDS(picName);
  }
  WriteLog(kUnitDllMain, "leave StartScan");
}

// The source is closed before the manager, as TWAIN's states require: from 4 back to 3, and then
// below 3.
VELMORA_EXPORT void EndScannSession() {
  WriteLog(kUnitDllMain, "enter EndScannSession");
  gpTwainApplicationCMD->closeSource();
  gpTwainApplicationCMD->closeDSM();
  WriteLog(kUnitDllMain, "leave EndScannSession");
}
