// The standard interface's frame size and preview frames.
#include "vistrel.h"

#include <algorithm>
#include <cstdint>

#include "api/frame/error_codes.h"
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/standard/standard_calls.h"
#include "api/frame/session_lock.h"

using mvcam::LogApiStep;

namespace mvcam {
namespace standard {

namespace {

// The size of the picture GetPreviewImage delivers; 0 x 0 without a
// session or a slot.
void PreviewSize(const char* logName, int32_t& width, int32_t& height) {
  width = height = 0;
  CMVCameraInterfacePrivate* session = CurrentSession();
  if (!session) {
    LogApiStep(logName, kNoSessionText);
    return;
  }
  session->PreviewSize(width, height);
}

}  // namespace

int Width(const char* logName) {
  const SessionLock lock;
  LogApiStep(logName, L"准备获取图像宽");
  int32_t width, height;
  PreviewSize(logName, width, height);
  return width;
}

int Height(const char* logName) {
  const SessionLock lock;
  LogApiStep(logName, L"准备获取图像高");
  int32_t width, height;
  PreviewSize(logName, width, height);
  return height;
}

int Size(const char* logName) {
  const SessionLock lock;
  LogApiStep(logName, L"准备获取图像大小");
  // One look at the frame for both sides, so that they belong together.
  LogApiStep("GetWidth", L"准备获取图像宽");
  LogApiStep("GetHeight", L"准备获取图像高");
  int32_t width, height;
  PreviewSize("GetWidth", width, height);
  if (!CurrentSession()) LogApiStep("GetHeight", kNoSessionText);
  return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(width) * height * 3, INT32_MAX));
}

}  // namespace standard
}  // namespace mvcam

int WINAPI GetSize() { return mvcam::standard::Size("GetSize"); }
int WINAPI GetWidth() { return mvcam::standard::Width("GetWidth"); }
int WINAPI GetHeight() { return mvcam::standard::Height("GetHeight"); }

int WINAPI GetPreviewImage(unsigned char* buffer, int) {
  const mvcam::SessionLock lock;
  LogApiStep("GetPreviewImage", L"准备获取图像数据");
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) {
    LogApiStep("GetPreviewImage", mvcam::kNoSessionText);
    return 0;
  }
  // Rows come bottom-up, as callers paint the buffer: a bitmap of the size
  // they were told.
  int code = session->CopyPreviewImage(buffer);
  if (code != mvcam::err::kOk) {
    LogApiStep("GetPreviewImage", L"获取图像失败");
    mvcam::SetErrorMsg(code, L"获取图像失败");
    return 0;
  }
  return 1;
}
