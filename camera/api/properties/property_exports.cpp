// The property exports: capture settings by number (stored for the next
// capture, also while the slot is stopped) and live device properties of a
// started slot.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/properties/device_properties.h"
#include "api/properties/image_properties.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

using mvcam::ApiCall;
using mvcam::CMVCameraInterfacePrivate;
namespace err = mvcam::err;

int WINAPI M_SetDeviceProperty(int device, int property, int value) {
  const mvcam::SessionLock lock;
  ApiCall call("M_SetDeviceProperty", L"准备对设备 %d 设置设备参数 %d 为 %d", device, property, value);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  int code;
  if (device < 0 || device > 2)
    code = err::kBadDevice;
  else if (!session->Holder(device))
    code = err::kNotStarted;
  else
    code = mvcam::SetDeviceProperty(*session->Holder(device), session->Settings(device), property, value);
  return call.Finish(code, L"设置设备参数成功", L"设置设备参数失败");
}

int WINAPI M_SetImageProperty(int device, int property, int value) {
  const mvcam::SessionLock lock;
  ApiCall call("M_SetImageProperty", L"准备对设备 %d 设置图像参数 %d 为 %d", device, property, value);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  // Device 3 is the document camera with the portrait camera in its box.
  int code = device < 0 || device > 3
                 ? err::kBadDevice
                 : mvcam::SetImageProperty(session->Settings(device == 3 ? 0 : device), property, value);
  return call.Finish(code, L"设置图像参数成功", L"设置图像参数失败");
}

namespace {

// Callers in C hand the three outputs as pointers, and may hand null ones;
// the compiler may take a reference for never null, so its address is
// looked at through a barrier it cannot see past. The address is taken
// where the reference arrives: binding it again to another reference
// would already be undefined for a null one.
bool Given(const int* address) {
  __asm__ volatile("" : "+r"(address));
  return address != nullptr;
}

}  // namespace

int WINAPI M_GetImageProperty(int device, int property, int& value, int& minimum, int& maximum) {
  const mvcam::SessionLock lock;
  ApiCall call("M_GetImageProperty", L"准备对设备 %d 获取图像参数 %d", device, property);
  if (!Given(&value) || !Given(&minimum) || !Given(&maximum)) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  int code = device < 0 || device > 2
                 ? err::kBadDevice
                 : mvcam::GetImageProperty(session->Settings(device), property, value, minimum, maximum);
  return call.Finish(code, L"获取图像参数成功", L"获取图像参数失败");
}
