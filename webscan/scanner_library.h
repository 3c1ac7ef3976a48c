// The TWAIN scanner library as the control calls it: nine exports bound by
// name from the module folder, shared by every control of the process.
#pragma once

#include <w32/types.h>

#include <cstdint>
#include <string>

namespace velmora {

struct ScannerLibrary {
  using EndFn = void(WINAPI*)();
  using StartScanFn = void(WINAPI*)(const char*);
  using SetterFn = int32_t(WINAPI*)(int32_t);
  using OpenFn = int32_t(WINAPI*)(const char*, int32_t);
  using BoolPathFn = bool(WINAPI*)(const char*);

  EndFn EndScannSession = nullptr;
  StartScanFn StartScan = nullptr;
  SetterFn SetPicFormat = nullptr;
  SetterFn SetPicResolution = nullptr;
  SetterFn SetScanSide = nullptr;
  SetterFn SetPicColorMode = nullptr;
  OpenFn OpenScanner = nullptr;
  BoolPathFn ListAvalibleScanner = nullptr;
  BoolPathFn InitScanner = nullptr;
  HMODULE module = nullptr;

  // Loaded and every export found: only then does the control call in.
  bool Usable() const {
    return module && EndScannSession && StartScan && SetPicFormat && SetPicResolution &&
           SetScanSide && SetPicColorMode && OpenScanner && ListAvalibleScanner && InitScanner;
  }
};

extern ScannerLibrary g_scanner;

// Loads the library from the module folder; true when it loaded.
bool BindScannerLibrary();
void FreeScannerLibrary();

// The business configuration's `VM_bussiness` child `key`, read afresh.
bool ReadBusinessConfig(const char* key, std::wstring* value);

}  // namespace velmora
