// The standard interface's colour mode, rotation, deskew switch and crop
// rectangle, for the current camera.
#include "vistrel.h"

#include "MVCameraInterface.h"
#include "api/frame/error_codes.h"
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"
#include "api/properties/image_properties.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/standard/standard_calls.h"
#include "api/frame/session_lock.h"

using mvcam::LogApiStep;
using mvcam::LogApiStepFormat;

namespace mvcam {
namespace standard {

// Passes colour mode, rotation and crop rectangle to the current device, partly through the M_
// calls and partly through the session. Each function creates its SessionLock first and holds it
// until it returns, so the device index and the session are looked up under one lock. The result
// is 1 when done and 0 when refused.
int SetColorMode(const char* logName, int mode) {
  const SessionLock lock;
  LogApiStepFormat(logName, L"准备设置颜色模式 %d", mode);
  if (mode > 3) {
    LogApiStep(logName, L"设置颜色模式失败");
    return 0;
  }
  // Mode 3 is colour with the enhancement step.
  int device = CurrentDeviceIndex();
  // Mode 3 goes down as colour mode 0 with enhancement 1. Mode 1 goes down as 1 with enhancement
  // 0, so leaving mode 3 also switches the enhancement off.
  int coloured = M_SetColorMode(device, mode == 3 ? 0 : mode);
  // A refused mode leaves the enhancement as it was too.
  int enhanced = coloured == 1 ? M_SetImageProperty(device, kPropertyEnhance, mode == 3 ? 1 : 0) : 0;
  LogApiStep(logName, L"设置颜色模式成功");
  return coloured == 1 && enhanced == 1 ? 1 : 0;
}

int SetRotate(const char* logName, int degrees) {
  const SessionLock lock;
  LogApiStepFormat(logName, L"准备设置旋转 %d", degrees);
  CMVCameraInterfacePrivate* session = CurrentSession();
  if (!session) {
    LogApiStep(logName, kNoSessionText);
    SetErrorMsg(err::kNoSession, kNoSessionText);
    return 0;
  }
  // The session judges the angle: 45 comes back with code 700 and the slot keeps its old angle.
  int code = session->SetSlotAngle(CurrentDeviceIndex(), degrees);
  if (code != err::kOk) {
    LogApiStep(logName, L"设备旋转失败");
    SetErrorMsg(code, L"设备旋转失败");
    return 0;
  }
  LogApiStep(logName, L"设备旋转成功");
  return 1;
}

}  // namespace standard
}  // namespace mvcam

int WINAPI SetColorMode(int mode) { return mvcam::standard::SetColorMode("SetColorMode", mode); }

int WINAPI SetRotate(int degrees) { return mvcam::standard::SetRotate("SetRotate", degrees); }

int WINAPI SetPicDeskew(int on) {
  const mvcam::SessionLock lock;
  LogApiStepFormat("SetPicDeskew", L"准备设置切边 %d", on);
  LogApiStep("SetPicDeskew", L"切边方式非法");
  return 0;
}

int WINAPI SetManualCropRect(int x, int y, int width, int height) {
  const mvcam::SessionLock lock;
  LogApiStepFormat("SetManualCropRect", L"准备设置切边 %d, %d, %d, %d", x, y, width, height);
  // Only four zeros mean "no crop" (type 0); 0, 0, 200, 200 is still a box (type 2).
  bool none = x == 0 && y == 0 && width == 0 && height == 0;
  int device = mvcam::CurrentDeviceIndex();
  if (!M_SetCutPageType(device, none ? 0 : 2)) {
    LogApiStep("SetManualCropRect", L"设置切边失败");
    return 0;
  }
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  // A missing session becomes an error code here, so it shares the failure path below with a
  // refused rectangle.
  int code = session ? session->SetCurrentCropRect(x, y, width, height) : mvcam::err::kNoSession;
  if (code != mvcam::err::kOk) {
    LogApiStep("SetManualCropRect", L"设置切边范围失败");
    mvcam::SetErrorMsg(code, L"设置切边范围失败");
    return 0;
  }
  return 1;
}
