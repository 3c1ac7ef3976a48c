// The standard interface's frame size and preview frames.
#include "vistrel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "api/frame/error_codes.h"
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/standard/standard_calls.h"

using mvcam::LogApiStep;

namespace mvcam {
namespace standard {

namespace {

// The current slot's settings; null without a session or a slot.
const DeviceSettings* CurrentSlot(const char* logName) {
  CMVCameraInterfacePrivate* session = CurrentSession();
  if (!session) {
    LogApiStep(logName, kNoSessionText);
    return nullptr;
  }
  int slot = CurrentDeviceIndex();
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return &session->Settings(slot);
}

}  // namespace

int Width(const char* logName) {
  LogApiStep(logName, L"准备获取图像宽");
  const DeviceSettings* s = CurrentSlot(logName);
  return s ? s->width : 0;
}

int Height(const char* logName) {
  LogApiStep(logName, L"准备获取图像高");
  const DeviceSettings* s = CurrentSlot(logName);
  return s ? s->height : 0;
}

int Size(const char* logName) {
  LogApiStep(logName, L"准备获取图像大小");
  return Width("GetWidth") * Height("GetHeight") * 3;
}

void FlipRows(unsigned char* buffer, int width, int height) {
  if (!buffer || width <= 0 || height <= 1) return;
  size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<unsigned char> spare(rowBytes);
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    unsigned char* a = buffer + rowBytes * static_cast<size_t>(top);
    unsigned char* b = buffer + rowBytes * static_cast<size_t>(bottom);
    std::memcpy(spare.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, spare.data(), rowBytes);
  }
}

}  // namespace standard
}  // namespace mvcam

int WINAPI GetSize() { return mvcam::standard::Size("GetSize"); }
int WINAPI GetWidth() { return mvcam::standard::Width("GetWidth"); }
int WINAPI GetHeight() { return mvcam::standard::Height("GetHeight"); }

int WINAPI GetPreviewImage(unsigned char* buffer, int) {
  LogApiStep("GetPreviewImage", L"准备获取图像数据");
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) {
    LogApiStep("GetPreviewImage", mvcam::kNoSessionText);
    return 0;
  }
  int code = session->CopyPreviewImage(buffer);
  if (code != mvcam::err::kOk) {
    LogApiStep("GetPreviewImage", L"获取图像失败");
    mvcam::SetErrorMsg(code, L"获取图像失败");
    return 0;
  }
  // Callers of the interface paint the buffer as a bottom-up bitmap of the
  // slot's size; the session copies the frame top row first.
  const mvcam::DeviceSettings& s = session->Settings(mvcam::CurrentDeviceIndex());
  mvcam::standard::FlipRows(buffer, s.width, s.height);
  return 1;
}
