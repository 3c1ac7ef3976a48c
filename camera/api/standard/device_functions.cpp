// The standard interface's camera list, formats, open and close.
#include "vistrel.h"

#include <w32/text.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "MVCameraInterface.h"
#include "api/frame/error_codes.h"
#include "api/frame/library_log.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/standard/standard_calls.h"
#include "api/frame/session_lock.h"

using mvcam::LogApiStep;

namespace {

// Initialises the library unless a session exists; false when that fails.
bool EnsureInitialised(const char* logName) {
  if (mvcam::CurrentSession()) return true;
  if (M_InitDevice()) return true;
  LogApiStep(logName, L"设备初始化失败");
  return false;
}

}  // namespace

int WINAPI ListDevices() {
  const mvcam::SessionLock lock;
  LogApiStep("ListDevices", L"准备获取设备数量");
  EnsureInitialised("ListDevices");
  return M_GetDeviceCount();
}

namespace mvcam {
namespace standard {

const char* DeviceName(const char* logName, int index) {
  const SessionLock lock;
  // The names as GBK bytes; the text lives until the next call.
  static char name[16];
  LogApiStep(logName, L"准备获取设备名称");
  const wchar_t* text = index == 0 ? L"文档设备" : index == 1 ? L"人像设备" : L"未知设备";
  std::string gbk = w32::WideToMultiByte(text, 936);
  std::memset(name, 0, sizeof name);
  std::memcpy(name, gbk.data(), std::min(gbk.size(), sizeof name - 1));
  LogApiStep(logName, L"获取设备详细信息成功");
  return name;
}

}  // namespace standard
}  // namespace mvcam

const char* WINAPI GetDeviceName(int index) { return mvcam::standard::DeviceName("GetDeviceName", index); }

int WINAPI GetSupportedFormats(int index, FormatInfo* items) {
  const mvcam::SessionLock lock;
  LogApiStep("GetSupportedFormats", L"准备获取设备参数");
  EnsureInitialised("GetSupportedFormats");
  mvcam::CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return mvcam::err::kNoDeviceLists;
  int count = session->GetSlotResolutionCount(index);
  if (!items || count <= 0) return count;
  try {
    // The entries are read from the session directly: the end of the list
    // is no failure to record for the caller.
    for (int i = 0; i < count; ++i) {
      int32_t width = 0, height = 0;
      if (session->GetSlotResolution(index, i, width, height) != 0) break;
      std::memset(items[i].name, 0, 5);
      std::memcpy(items[i].name, "MJPG", 4);
      items[i].width = width;
      items[i].height = height;
    }
  } catch (const std::exception&) {
    LogApiStep("GetSupportedFormats", L"获取设备参数时出现异常");
    return -1;
  }
  return count;
}

int WINAPI OpenCamera(int index, const FormatInfo* format) {
  const mvcam::SessionLock lock;
  LogApiStep("OpenCamera", L"准备获取设备参数");
  if (!EnsureInitialised("OpenCamera")) return 0;
  if (format && !M_SetResolution(index, format->width, format->height)) {
    LogApiStep("OpenCamera", L"设置分辨率失败");
    return 0;
  }
  if (M_StartDevice(index, nullptr) != 1) return 0;
  mvcam::SetCurrentDeviceIndex(index);
  return 1;
}

int WINAPI CloseCamera() {
  const mvcam::SessionLock lock;
  LogApiStep("CloseCamera", L"准备关闭设备");
  M_ReleaseDevice();
  mvcam::SetCurrentDeviceIndex(-1);
  return 1;
}
