// M_GetLastError: needs no session and leaves the last error as it is.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/frame/last_error.h"
#include "api/frame/session_lock.h"

int WINAPI M_GetLastError(wchar_t* text, int* code) {
  const mvcam::SessionLock lock;
  mvcam::ApiCall call("M_GetLastError", L"准备获取错误信息");
  if (!text) {
    call.Log(L"用于保存错误信息的字符串指针为空");
    return 0;
  }
  mvcam::CopyLastErrorText(text);
  if (code) *code = mvcam::LastErrorCode();
  call.Log(L"获取错误信息成功");
  return 1;
}
