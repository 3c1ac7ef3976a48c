// M_GetDeviceDetails: texts about the document camera (slot 0).
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/transfer/barcode_text.h"
#include "api/transfer/device_details.h"
#include "api/frame/session_lock.h"

// The null buffer is refused before the session is looked up, so it gives the bad-argument result
// even where no session exists. DeviceDetail picks the text and its code goes to call.Finish.
int WINAPI M_GetDeviceDetails(int kind, wchar_t* buffer) {
  const mvcam::SessionLock lock;
  mvcam::ApiCall call("M_GetDeviceDetails", L"准备获取设备详细信息");
  if (!buffer) return call.BadArgument();
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  std::wstring text;
  int code = mvcam::DeviceDetail(session->Settings(0), kind, &text);
  // The caller's buffer is written only on success; a refused kind leaves it as it was.
  if (code == mvcam::err::kOk) mvcam::CopyBounded(text, buffer, MVCAM_DEVICE_DETAILS_CAPACITY);
  return call.Finish(code, L"获取设备详细信息成功", L"获取设备详细信息失败");
}
