/*
 * Resolves the library's exports into a table indexed by Entry. Callers test an entry with Has
 * before they fetch it with Get, naming the function type themselves.
 */
#include "capture/streamer/streamer_library.h"

#include <cstdio>

namespace mvcam {
namespace streamer {
namespace {

// An export's name and the console line for its absence. A row's position must equal its Entry
// value, because the constructor stores row i in procs_[i]; a new entry goes into both lists at
// the same place.
struct Binding {
  const char* name;
  const char* failure;
};

// Most messages carry the entry points' older MV_ names, as operators
// know them from the console.
constexpr Binding kBindings[kEntryCount] = {
    {"PQN_WMP_ScanDevice_Init", "Tave, Get PQN_WMP_ScanDevice_Init() failed"},
    {"PQN_WMP_Scan_GetDeviceInfo", "Tave, Get MV_Scan_GetDeviceInfo() failed"},
    {"PQN_WMP_ScanDevice_UnInit", "Tave, Get MV_ScanDevice_UnInit() failed"},
    {"PQN_WMP_ConnectDevice", "Tave, Get MV_ConnectDevice() failed"},
    {"PQN_WMP_Video_Begin", "Tave, Get MV_Video_Begin() failed"},
    {"PQN_WMP_Serial_Begin", "Tave, Get MV_Serial_Begin() failed"},
    {"PQN_WMP_Poll", "Tave, Get MV_Poll() failed"},
    {"PQN_WMP_Video_RequestVideoData", "Tave, Get MV_Video_RequestVideoData() failed"},
    {"PQN_WMP_Video_ReleaseVideoData", "Tave, Get MV_Video_ReleaseVideoData() failed"},
    {"PQN_WMP_Video_End", "Tave, Get MV_Video_End() failed"},
    {"PQN_WMP_Disconnect", "Tave, Get MV_Disconnect() failed"},
    {"PQN_WMP_Video_GetAbility", "Tave, Get MV_Video_GetAbility() failed"},
    {"PQN_WMP_Video_SetResolu", "Tave, Get MV_Video_SetResolu() failed"},
    {"PQN_WMP_Video_GetResolu", "Tave, Get MV_Video_GetResolu() failed"},
    {"PQN_WMP_Video_SetVideoCtrl", "Tave, Get MV_Video_SetVideoCtrl() failed"},
    {"PQN_WMP_Video_GetVideoCtrl", "Tave, Get MV_Video_GetVideoCtrl() failed"},
    {"PQN_WMP_Gpio_SetAll", "Tave, Get MV_Gpio_SetAll() failed"},
    {"PQN_WMP_Gpio_GetAll", "Tave, Get MV_Gpio_GetAll() failed"},
    {"PQN_WMP_Gpio_SetStatus", "Tave, Get MV_Gpio_SetStatus() failed"},
    {"PQN_WMP_GetParamChangeType", "Tave, Get MV_GetParamChangeType() failed"},
};

}  // namespace

StreamerLibrary::StreamerLibrary(const std::wstring& folder) {
  // The folder is joined to the file name as it stands, so it must end with a separator.
  module_ = LoadLibraryW((folder + L"PQN_WMP.dll").c_str());
  if (!module_) return;
  for (int i = 0; i < kEntryCount; ++i) {
    procs_[i] = GetProcAddress(module_, kBindings[i].name);
    // If PQN_WMP_Poll were missing, the six entries before it would stay bound and Has would be
    // false from kPoll on, while loaded() stays true.
    if (!procs_[i]) {
      std::printf("%s\n", kBindings[i].failure);
      std::fflush(stdout);
      return;
    }
  }
}

StreamerLibrary::~StreamerLibrary() { Unbind(); }

// Can be called twice, as when the source's destructor is followed by this class's own: the second
// call finds module_ null and frees nothing.
void StreamerLibrary::Unbind() {
  for (FARPROC& proc : procs_) proc = nullptr;
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

}  // namespace streamer
}  // namespace mvcam
