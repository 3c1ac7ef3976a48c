#include "camera_kr.h"

#include "file_helpers.h"
#include "module_state.h"
#include "scanner_log.h"

#include <MVCameraInterface.h>

#include <w32/user.h>

#include <string>

namespace velmora {
namespace {

const char kLogSource[] = "MyVideo";

int g_krCamNo = 0;  // nKRCamNo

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
  if (M_InitDevice() == 0) {
    VLOG("M_InitDevice failed");
    return -1;
  }
  // The family needs the document camera and at least one more slot.
  int count = M_GetDeviceCount();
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
  int width = 0, height = 0;
  bool read = false;
  if (cameraNum == 0) read = M_GetResolution(0, 4, &width, &height) != 0;
  else if (cameraNum == 1) read = M_GetResolution(1, 0, &width, &height) != 0;
  VLOG("iW:%d", width);
  VLOG("iH:%d", height);
  // Without an entry there is no size to ask for; the camera keeps its own.
  if (!read) VLOG("M_GetResolution failed");
  else if (M_SetResolution(cameraNum, width, height) == 0) VLOG("M_SetResolution failed");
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
  if (M_StartDevice(cameraNum, windows.preview) == 0) {
    VLOG("M_StartDevice failed");
    return -3;
  }
  theApp.rotationAngle = 0;
  g_krCamNo = cameraNum;
  InvalidateDialog(windows);
  VLOG("leave VM_Start");
  return 0;
}

int KR_Close(const KrWindows& windows) {
  VLOG("nKRCamNo:%d", g_krCamNo);
  if (M_StopDevice(g_krCamNo) == 0) {
    VLOG("M_StopDevice failed");
    return -1;
  }
  g_krCamNo = 0;
  M_ReleaseDevice();
  InvalidateDialog(windows);
  return 0;
}

int KR_Release() {
  M_ReleaseDevice();
  return 0;
}

int KR_ChangeCamera(const KrWindows& windows) {
  if (g_krCamNo != 0 && g_krCamNo != 1) return 0;
  int other = g_krCamNo == 0 ? 1 : 0;
  if (M_StopDevice(g_krCamNo) == 0) return -1;
  if (M_StartDevice(other, windows.preview) == 0) return -2;
  g_krCamNo = other;
  return 0;
}

int KR_SetAngle(int type, const KrWindows& windows) {
  int angle = 0;
  if (type == 1 || type == 2) {
    theApp.rotationAngle = TurnedAngle(theApp.rotationAngle, type);
    angle = theApp.rotationAngle;
  }
  M_SetVideoAngle(g_krCamNo, angle);
  InvalidateDialog(windows);
  return 0;
}

int KR_SetCutPage(int type) {
  // The library's square crops (3 and 4) are not offered to the page.
  if (type < 0 || type > 2) type = 0;
  return M_SetCutPageType(g_krCamNo, type) == 0 ? -1 : 0;
}

int KR_SetColorMode(int mode) { return M_SetColorMode(g_krCamNo, mode) == 0 ? -1 : 0; }

int KR_TakePic(const char* path) {
  std::wstring wide = FromAnsi(path ? path : "");
  return M_CaptureImage(g_krCamNo, wide.c_str()) == 0 ? -1 : 0;
}

}  // namespace velmora
