#include "camera_kr.h"

#include "file_helpers.h"
#include "loadgpydevice.h"
#include "module_state.h"
#include "scanner_log.h"

#include <MVCameraInterface.h>

#include <w32/module.h>
#include <w32/user.h>

#include <mutex>
#include <string>

namespace velmora {
namespace {

const char kLogSource[] = "MyVideo";

int g_krCamNo = 0;  // nKRCamNo

// The camera library beside the control, bound once for the process and
// never freed: its preview paints into the control's window for as long as
// a session runs. It is loaded locally rather than linked, so that its
// standard-interface exports (ListDevices, OpenCamera ...) never stand in
// for those of the vistrel builds that the other families load.
struct CameraLibrary {
  decltype(&M_InitDevice) InitDevice = nullptr;
  decltype(&M_GetDeviceCount) GetDeviceCount = nullptr;
  decltype(&M_GetResolution) GetResolution = nullptr;
  decltype(&M_SetResolution) SetResolution = nullptr;
  decltype(&M_StartDevice) StartDevice = nullptr;
  decltype(&M_StopDevice) StopDevice = nullptr;
  decltype(&M_ReleaseDevice) ReleaseDevice = nullptr;
  decltype(&M_SetVideoAngle) SetVideoAngle = nullptr;
  decltype(&M_SetCutPageType) SetCutPageType = nullptr;
  decltype(&M_SetColorMode) SetColorMode = nullptr;
  decltype(&M_CaptureImage) CaptureImage = nullptr;
  bool bound = false;
};

template <class Fn>
bool Bind(HMODULE module, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (!*slot) VLOG("load %s error", name);
  return *slot != nullptr;
}

// The library with all eleven functions, or null.
const CameraLibrary* Library() {
  static CameraLibrary lib;
  static std::once_flag once;
  std::call_once(once, [] {
    std::wstring path = theApp.moduleFolder + L"MVCameraInterface.dll";
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
      VLOG("MVCameraInterface.dll could not be loaded");
      return;
    }
    CameraLibrary l;
    l.bound = Bind(module, "M_InitDevice", &l.InitDevice) && Bind(module, "M_GetDeviceCount", &l.GetDeviceCount) &&
              Bind(module, "M_GetResolution", &l.GetResolution) &&
              Bind(module, "M_SetResolution", &l.SetResolution) &&
              Bind(module, "M_StartDevice", &l.StartDevice) && Bind(module, "M_StopDevice", &l.StopDevice) &&
              Bind(module, "M_ReleaseDevice", &l.ReleaseDevice) &&
              Bind(module, "M_SetVideoAngle", &l.SetVideoAngle) &&
              Bind(module, "M_SetCutPageType", &l.SetCutPageType) &&
              Bind(module, "M_SetColorMode", &l.SetColorMode) && Bind(module, "M_CaptureImage", &l.CaptureImage);
    if (l.bound) lib = l;
  });
  return lib.bound ? &lib : nullptr;
}

void InvalidateDialog(const KrWindows& windows) {
  if (windows.dialog) InvalidateRect(windows.dialog, nullptr, TRUE);
}

}  // namespace

int KrCameraSlot() { return g_krCamNo; }

int TurnedAngle(int angle, int type) {
  if (type == 1) return angle == 0 ? 270 : angle - 90;
  if (type == 2) return angle == 270 ? 0 : angle + 90;
  return angle;
}

int KR_Open() {
  VLOG("enter KR_Open");
  g_krCamNo = 0;
  const CameraLibrary* lib = Library();
  if (!lib || lib->InitDevice() == 0) {
    VLOG("M_InitDevice failed");
    return -1;
  }
  // The family needs the document camera and at least one more slot.
  int count = lib->GetDeviceCount();
  if (count < 2) {
    VLOG("M_GetDeviceCount()<2");
    return -2;
  }
  VLOG("iDeviceCount:%d", count);
  VLOG("leave KR_Open");
  return 0;
}

void VM_SetResolution(int cameraNum, int resolutionNum) {
  VLOG("enter VM_SetResolution, cameraNum is %d, resolutionNum is %d", cameraNum, resolutionNum);
  // The page's resolution number chooses nothing here: each camera has its
  // entry of its own list.
  const CameraLibrary* lib = Library();
  int width = 0, height = 0;
  bool read = false;
  if (lib && cameraNum == 0) read = lib->GetResolution(0, 4, &width, &height) != 0;
  else if (lib && cameraNum == 1) read = lib->GetResolution(1, 0, &width, &height) != 0;
  VLOG("iW:%d", width);
  VLOG("iH:%d", height);
  // Without an entry there is no size to ask for; the camera keeps its own.
  if (!read) VLOG("M_GetResolution failed");
  else if (lib->SetResolution(cameraNum, width, height) == 0) VLOG("M_SetResolution failed");
  VLOG("leave VM_SetResolution");
}

int VM_Start(int cameraNum, const KrWindows& windows) {
  VLOG("enter VM_Start, cameraNum is:%d", cameraNum);
  RECT r{};
  if (!windows.preview) VLOG("hwnd is null");
  else GetClientRect(windows.preview, &r);
  VLOG("top is %d", static_cast<int>(r.top));
  VLOG("left is %d", static_cast<int>(r.left));
  VLOG("bottom is %d", static_cast<int>(r.bottom));
  VLOG("right is %d", static_cast<int>(r.right));
  const CameraLibrary* lib = Library();
  if (!lib || lib->StartDevice(cameraNum, windows.preview) == 0) {
    VLOG("M_StartDevice failed");
    return -3;
  }
  g_rotateAngle = 0;
  g_krCamNo = cameraNum;
  InvalidateDialog(windows);
  VLOG("leave VM_Start");
  return 0;
}

int KR_Close(const KrWindows& windows) {
  VLOG("nKRCamNo:%d", g_krCamNo);
  const CameraLibrary* lib = Library();
  if (!lib || lib->StopDevice(g_krCamNo) == 0) {
    VLOG("M_StopDevice failed");
    return -1;
  }
  g_krCamNo = 0;
  lib->ReleaseDevice();
  InvalidateDialog(windows);
  return 0;
}

int KR_Release() {
  if (const CameraLibrary* lib = Library()) lib->ReleaseDevice();
  return 0;
}

int KR_ChangeCamera(const KrWindows& windows) {
  if (g_krCamNo != 0 && g_krCamNo != 1) return 0;
  int other = g_krCamNo == 0 ? 1 : 0;
  const CameraLibrary* lib = Library();
  if (!lib || lib->StopDevice(g_krCamNo) == 0) return -1;
  if (lib->StartDevice(other, windows.preview) == 0) return -2;
  g_krCamNo = other;
  return 0;
}

int KR_SetAngle(int type, const KrWindows& windows) {
  int angle = 0;
  if (type == 1 || type == 2) {
    g_rotateAngle = TurnedAngle(g_rotateAngle, type);
    angle = g_rotateAngle;
  }
  if (const CameraLibrary* lib = Library()) lib->SetVideoAngle(g_krCamNo, angle);
  InvalidateDialog(windows);
  return 0;
}

int KR_SetCutPage(int type) {
  // The library's square crops (3 and 4) are not offered to the page.
  if (type < 0 || type > 2) type = 0;
  const CameraLibrary* lib = Library();
  return lib && lib->SetCutPageType(g_krCamNo, type) != 0 ? 0 : -1;
}

int KR_SetColorMode(int mode) {
  const CameraLibrary* lib = Library();
  return lib && lib->SetColorMode(g_krCamNo, mode) != 0 ? 0 : -1;
}

int KR_TakePic(const char* path) {
  std::wstring wide = FromAnsi(path ? path : "");
  const CameraLibrary* lib = Library();
  return lib && lib->CaptureImage(g_krCamNo, wide.c_str()) != 0 ? 0 : -1;
}

}  // namespace velmora
