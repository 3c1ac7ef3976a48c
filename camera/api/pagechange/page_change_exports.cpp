// M_DetectDocPage: starts, stops and reads the page-change detection of
// the document camera. It answers the operation's own result; only a
// missing session is recorded as the last error.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

int WINAPI M_DetectDocPage(int device, int action, int rate) {
  const mvcam::SessionLock lock;
  mvcam::ApiCall call("M_DetectDocPage", L"准备使用设备 %d 检测文档状态，iAction = %d, iDetectRate = %d", device,
                      action, rate);
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  int result = session->DetectDocPage(device, action, rate);
  call.LogFormat(L"检测文档状态操作结束，返回值 %d", result);
  return result;
}
