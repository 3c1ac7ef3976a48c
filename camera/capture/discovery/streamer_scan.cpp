#include "capture/discovery/streamer_scan.h"

#include <w32/module.h>
#include <w32/sync.h>
#include <w32/text.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace mvcam {

namespace {

using ScanInitFn = int(WINAPI*)(int);
using ScanGetDeviceInfoFn = int(WINAPI*)(void*, int*);
using ScanUnInitFn = void(WINAPI*)();

// The library writes device-information records of at least 44 bytes; the
// address is the 20-byte ANSI text at byte 24 of the first. The buffer
// leaves the library room for several records.
constexpr size_t kAddressOffset = 24;
constexpr size_t kAddressBytes = 20;
constexpr size_t kRecordRoom = 4096;

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
  ~LoadedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool ok() const { return module_ != nullptr; }
  template <class Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

// The address as wide text into `name`; false (name untouched) when it
// does not fit the field.
bool CopyAddress(const unsigned char* record, wchar_t (&name)[kDeviceNameChars]) {
  const char* address = reinterpret_cast<const char*>(record + kAddressOffset);
  size_t length = strnlen(address, kAddressBytes);
  std::wstring wide = w32::MultiByteToWide(std::string_view(address, length), CP_ACP);
  if (wide.size() >= kDeviceNameChars) return false;
  std::wmemcpy(name, wide.c_str(), wide.size() + 1);
  return true;
}

StreamerScanTiming g_timing;

}  // namespace

void SetStreamerScanTiming(const StreamerScanTiming& timing) { g_timing = timing; }

StreamerScanTiming CurrentStreamerScanTiming() {
  StreamerScanTiming timing = g_timing;
  if (const char* pause = std::getenv("MVCAM_STREAMER_SCAN_PAUSE_MS")) {
    char* end = nullptr;
    unsigned long ms = std::strtoul(pause, &end, 10);
    if (end != pause && *end == '\0' && ms < timing.pauseMs) timing.pauseMs = static_cast<DWORD>(ms);
  }
  return timing;
}

int ScanStreamerDevice(wchar_t (&name)[kDeviceNameChars]) {
  // By full path from this library's own folder: a bare name would be
  // searched for along a path that others can write to.
  static const char anchor = 0;
  return ScanStreamerDeviceIn(w32::ModuleFolderOf(&anchor), CurrentStreamerScanTiming(), name);
}

int ScanStreamerDeviceIn(const std::wstring& folder, const StreamerScanTiming& timing,
                         wchar_t (&name)[kDeviceNameChars]) {
  LoadedLibrary library(folder + L"PQN_WMP.dll");
  if (!library.ok()) return 3;
  auto init = library.Get<ScanInitFn>("PQN_WMP_ScanDevice_Init");
  auto getDeviceInfo = library.Get<ScanGetDeviceInfoFn>("PQN_WMP_Scan_GetDeviceInfo");
  auto uninit = library.Get<ScanUnInitFn>("PQN_WMP_ScanDevice_UnInit");
  if (!init || !getDeviceInfo || !uninit) return 4;

  std::vector<unsigned char> records(kRecordRoom);
  for (int attempt = 0; attempt < timing.attempts; ++attempt) {
    if (init(1) == 0) {
      std::fill(records.begin(), records.end(), 0);
      int count = 0;
      if (getDeviceInfo(records.data(), &count) == 0 && count != 0) {
        uninit();
        CopyAddress(records.data(), name);
        return 0;
      }
    }
    Sleep(timing.pauseMs);
  }
  uninit();
  return 0;
}

}  // namespace mvcam
