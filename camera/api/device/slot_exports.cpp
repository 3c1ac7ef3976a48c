// The device exports that act on one slot: start, stop, capture size,
// cut-page type, colour mode, rotation.
#include "MVCameraInterface.h"

#include <w32/user.h>

#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

using mvcam::ApiCall;
using mvcam::CMVCameraInterfacePrivate;

int WINAPI M_StartDevice(int device, HWND window) {
  // Declared before call, so it is destroyed after it and the lock covers the whole export, its
  // logging included.
  const mvcam::SessionLock lock;
  // A null window is accepted and handed on to StartSlot. Only a handle that is set but names no
  // window is refused.
  ApiCall call("M_StartDevice", L"准备启动设备 %d", device);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  // A handle that names no window would get a display nothing shows.
  if (window && !IsWindow(window)) return call.Fail(mvcam::err::kWindowInUse, L"启动设备失败");
  int code = session->StartSlot(device, window);
  // Starting a running slot counts as success for the caller. It returns here because Finish would
  // treat the code as a failure.
  if (code == mvcam::err::kAlreadyStarted) {
    call.Log(L"重复启动设备");
    return 1;
  }
  return call.Finish(code, L"启动设备成功", L"启动设备失败");
}

int WINAPI M_StopDevice(int device) {
  const mvcam::SessionLock lock;
  ApiCall call("M_StopDevice", L"准备停止设备 %d", device);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  // StopSlot judges the device number itself, and Finish turns its code into the result, the log
  // line and the last error.
  return call.Finish(session->StopSlot(device), L"停止设备成功", L"停止设备失败");
}

int WINAPI M_SetResolution(int device, int width, int height) {
  const mvcam::SessionLock lock;
  ApiCall call("M_SetResolution", L"准备对设备 %d 设置分辨率 ( %d * %d )", device, width, height);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  int code;
  // Each slot has its own setter, so the number is checked here. Device 5 falls to the default and
  // ends as error -1, with no slot touched.
  switch (device) {
    case 0:
      code = session->SetDocumentResolution(width, height);
      break;
    case 1:
      code = session->SetPortraitResolution(width, height);
      break;
    case 2:
      code = session->SetThirdResolution(width, height);
      break;
    default:
      code = mvcam::err::kBadDevice;
      break;
  }
  return call.Finish(code, L"设置分辨率成功", L"设置分辨率失败");
}

int WINAPI M_GetResolution(int device, int index, int* width, int* height) {
  const mvcam::SessionLock lock;
  ApiCall call("M_GetResolution", L"准备对设备 %d 获取分辨率 %d", device, index);
  // Tested before the session, so null pointers are reported as a bad argument even when nothing
  // is initialised.
  if (!width || !height) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  // The size is read into locals first, so a failed query leaves the caller's width and height as
  // they were.
  int32_t w = 0, h = 0;
  // The index is not checked here. The device tests use -1 for the current size and 0 upwards for
  // the entries of the resolution list.
  int code = session->GetSlotResolution(device, index, w, h);
  if (code != mvcam::err::kOk) return call.Fail(code, L"获取设备分辨率信息失败");
  *width = w;
  *height = h;
  call.LogFormat(L"获取分辨率成功 ( %d * %d)", w, h);
  return 1;
}

int WINAPI M_SetCutPageType(int device, int type) {
  const mvcam::SessionLock lock;
  ApiCall call("M_SetCutPageType", L"准备对设备 %d 设置切边方式 %d", device, type);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  // Device and type go through unchecked; a refusal comes back as the session's code.
  return call.Finish(session->SetSlotCutPageType(device, type), L"设置切边方式成功", L"设置切边方式失败");
}

int WINAPI M_SetColorMode(int device, int mode) {
  const mvcam::SessionLock lock;
  ApiCall call("M_SetColorMode", L"准备对设备 %d 设置颜色模式 %d", device, mode);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  return call.Finish(session->SetSlotColorMode(device, mode), L"设置颜色模式成功", L"设置颜色模式失败");
}

int WINAPI M_SetVideoAngle(int device, int angle) {
  const mvcam::SessionLock lock;
  ApiCall call("M_SetVideoAngle", L"准备对设备 %d 旋转 %d 角度", device, angle);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  // The valid device numbers are the session's choice and differ between calls: the device tests
  // expect device 3 to be accepted here but refused for the cut-page type and the colour mode.
  return call.Finish(session->SetSlotAngle(device, angle), L"设备旋转成功", L"设备旋转失败");
}
