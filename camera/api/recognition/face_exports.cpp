// The person-against-ID-photo check through the outside face verifier.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/recognition/recognition_bridges.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

using mvcam::ApiCall;
using mvcam::CMVCameraInterfacePrivate;

// Needs two usable paths and a place for the score; all three are checked before the session.
int WINAPI M_FaceVertify(const wchar_t* picture1, const wchar_t* picture2, int* score) {
  const mvcam::SessionLock lock;
  // Null paths are logged as empty text, because this line runs before they are checked.
  ApiCall call("M_FaceVertify", L"准备将 %ls 与 %ls 执行人证比对", picture1 ? picture1 : L"",
               picture2 ? picture2 : L"");
  if (!mvcam::UsablePath(picture1) || !mvcam::UsablePath(picture2) || !score) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  mvcam::RecognitionBridges& b = session->Recognition();
  int code = mvcam::FaceVerifyFiles(b.faceVerifier, b.folder, picture1, picture2, score);
  // Failure leaves here, so the score is read for the log only after a successful comparison. The
  // export judges no threshold: a low score still returns 1.
  if (code != 0) return call.Fail(code, L"人证比对失败");
  call.LogFormat(L"人证比对成功，匹配度为 %d", *score);
  return 1;
}
