// M_ResizeVideo: moves the preview of every started slot at once.
#include "MVCameraInterface.h"

#include "api/frame/error_codes.h"
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

int WINAPI M_ResizeVideo(int x, int y, int width, int height) {
  const mvcam::SessionLock lock;
  // This export logs no start text and checks no argument.
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) {
    mvcam::LogApiStep("M_ResizeVideo", mvcam::kNoSessionText);
    mvcam::SetErrorMsg(mvcam::err::kNoSession, mvcam::kNoSessionText);
    return 0;
  }
  // A rectangle whose edges an int cannot hold is refused.
  if (session->ResizeVideo(x, y, width, height) != mvcam::err::kOk) {
    mvcam::LogApiStep("M_ResizeVideo", mvcam::kBadArgumentText);
    mvcam::SetErrorMsg(mvcam::err::kBadArgument, mvcam::kBadArgumentText);
    return 0;
  }
  mvcam::LogApiStep("M_ResizeVideo", L"视频预览窗口大小调整完成");
  return 1;
}
