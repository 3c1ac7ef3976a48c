// Liveness checks on a started camera slot, and fingerprints through the
// outside fingerprint library.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/recognition/holder_slot_view.h"
#include "api/recognition/recognition_bridges.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

using mvcam::ApiCall;
using mvcam::CMVCameraInterfacePrivate;

int WINAPI M_StartLivingRecognize(int device, int strategy, int timeoutMs) {
  const mvcam::SessionLock lock;
  ApiCall call("M_StartLivingRecognize", L"准备使用设备 %d 执行活体检测，检测策略为 %d，超时时长为 %d ms", device,
               strategy, timeoutMs);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  std::shared_ptr<mvcam::SlotView> view;
  if (device >= 0 && device < mvcam::kSlotCount && session->Holder(device))
    view = std::make_shared<mvcam::HolderSlotView>(session->Holder(device));
  mvcam::RecognitionBridges& b = session->Recognition();
  int code = mvcam::StartLivenessCheck({b.livingReg, b.faceEngine, b.liveness, b.folder, session->Notifications()},
                                       device, std::move(view), strategy, timeoutMs);
  return call.Finish(code, L"启动活体检测成功", L"启动活体检测失败");
}

// The fingerprint exports log a failed step but keep the last error as it
// was; only a missing argument or session is recorded.
int WINAPI M_CaptureFinger(const wchar_t* path) {
  const mvcam::SessionLock lock;
  ApiCall call("M_CaptureFinger", L"准备获取指纹信息到 %ls", path ? path : L"");
  if (!mvcam::UsablePath(path)) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  mvcam::RecognitionBridges& b = session->Recognition();
  if (mvcam::FingerCapture(b.finger, b.folder, path) != mvcam::err::kOk) {
    call.Log(L"获取指纹信息失败");
    return 0;
  }
  call.Log(L"获取指纹信息成功");
  return 1;
}

// Succeeds whenever the comparison ran; the score is the caller's to judge.
int WINAPI M_MatchFinger(const wchar_t* file1, const wchar_t* file2, float* score) {
  const mvcam::SessionLock lock;
  ApiCall call("M_MatchFinger", L"准备将指纹信息 %ls 与 %ls 执行匹配计算", file1 ? file1 : L"", file2 ? file2 : L"");
  if (!mvcam::UsablePath(file1) || !mvcam::UsablePath(file2) || !score) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  mvcam::RecognitionBridges& b = session->Recognition();
  if (mvcam::FingerMatch(b.finger, b.folder, file1, file2, score) != mvcam::err::kOk) {
    call.Log(L"指纹信息比对不通过");
    return 0;
  }
  call.LogFormat(L"指纹信息比对完成，匹配度为 %.2f", static_cast<double>(*score));
  return 1;
}
