// M_StartRecording and M_StopRecording: a started slot's preview recorded
// into an ASF file (named .asf, .avi, .mp4 or .wmv; the stream is ASF for
// each).
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

using mvcam::ApiCall;
using mvcam::Shown;
using mvcam::CMVCameraInterfacePrivate;

int WINAPI M_StartRecording(int device, const wchar_t* path) {
  const mvcam::SessionLock lock;
  ApiCall call("M_StartRecording", L"准备使用设备 %d 录制视频并保存到%ls", device, Shown(path));
  if (!mvcam::UsablePath(path)) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  return call.Finish(session->StartSlotRecording(device, path), L"启动录制视频成功", L"启动录制视频失败");
}

int WINAPI M_StopRecording(int device) {
  const mvcam::SessionLock lock;
  ApiCall call("M_StopRecording", L"准备停止设备 %d 的视频录制", device);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  return call.Finish(session->StopSlotRecording(device), L"停止录制视频成功", L"停止录制视频失败");
}
