// M_InitDevice, M_ReleaseDevice, M_GetDeviceCount, M_SetMsgReciever: the
// session's life and the library-wide receiver window.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/frame/library_log.h"
#include "api/frame/receiver_window.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

using mvcam::ApiCall;

int WINAPI M_InitDevice() {
  const mvcam::SessionLock lock;
  mvcam::StartLibraryLog();
  ApiCall call("M_InitDevice", L"开始初始化");
  // A session that exists stays; its slots are discovered again.
  mvcam::CMVCameraInterfacePrivate& session = mvcam::EnsureSession();
  int document = session.DiscoverDocumentSlot();
  int portrait = session.DiscoverPortraitSlot();
  int third = session.DiscoverThirdSlot();
  if (document != 0) {
    call.Fail(document, L"初始化设备失败");
    mvcam::StopLibraryLog();
    return 0;
  }
  call.LogFormat(L"初始化成功，设备返回值为(%d, %d, %d)", 0, portrait, third);
  return 1;
}

int WINAPI M_ReleaseDevice() {
  const mvcam::SessionLock lock;
  ApiCall call("M_ReleaseDevice", L"准备释放设备");
  bool released = mvcam::DestroySession();
  call.Log(L"释放设备完成");
  bool logWasRunning = mvcam::StopLibraryLog();
  // A session left by a failed M_InitDevice (whose log is already stopped)
  // is released too, and that is a success.
  return released || logWasRunning ? 1 : 0;
}

int WINAPI M_GetDeviceCount() {
  const mvcam::SessionLock lock;
  ApiCall call("M_GetDeviceCount", L"准备获取设备数量");
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  int count = session->DeviceCount();
  call.LogFormat(L"当前设备数量为 %d", count);
  return count;
}

int WINAPI M_SetMsgReciever(HWND window) {
  const mvcam::SessionLock lock;
  ApiCall call("M_SetMsgReciever", L"设置消息接收窗口");
  if (!window) return call.BadArgument();
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  mvcam::SetReceiverWindow(window);
  session->UpdateHotKeyHook();
  return 1;
}
