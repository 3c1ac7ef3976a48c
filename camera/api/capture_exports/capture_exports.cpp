// The capture and file exports: a page file from a device's newest frame,
// the multi-page list and its TIFF and PDF files, and the merge of two
// images.
#include "MVCameraInterface.h"

#include "api/capture_exports/capture_device.h"
#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/multipage/merge_images.h"
#include "api/multipage/multipage_list.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

using mvcam::ApiCall;
using mvcam::Shown;
using mvcam::CMVCameraInterfacePrivate;

// The path is checked before the session, so a bad path is reported as a bad argument even when no
// session exists. The other exports here keep the same order.
int WINAPI M_CaptureImage(int device, const wchar_t* path) {
  // Declared first and so destroyed last: the lock covers the session lookup, the capture and the
  // report of its result.
  const mvcam::SessionLock lock;
  // The path is not checked yet at this point, so it enters the message through Shown.
  ApiCall call("M_CaptureImage", L"准备对设备 %d 获取图像到 %ls", device, Shown(path));
  if (!mvcam::UsablePath(path)) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  // The device number is not tested here; CaptureDevice answers -1 outside 0 to 3, and Finish
  // reports that code.
  return call.Finish(mvcam::CaptureDevice(*session, device, path), L"采集图像成功", L"采集图像失败");
}

// A usable path is demanded whatever the action, even for one that makes no use of it.
int WINAPI M_MakeMultiPageFile(const wchar_t* path, int index, int action) {
  const mvcam::SessionLock lock;
  ApiCall call("M_MakeMultiPageFile", L"准备对 %ls执行多页文件流程(%d, %d)", Shown(path), index, action);
  if (!mvcam::UsablePath(path)) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  return call.Finish(mvcam::RunMultiPageAction(session->PageList(), index, path, action), L"执行多页文件流程成功",
                     L"执行多页文件流程失败");
}

int WINAPI M_Merge2Images(const wchar_t* const first, const wchar_t* const second, const wchar_t* const output,
                          int layout) {
  const mvcam::SessionLock lock;
  ApiCall call("M_Merge2Images", L"准备将 %ls和 %ls合并为 %ls, 合并类型为%d", Shown(first), Shown(second),
               Shown(output), layout);
  if (!mvcam::UsablePath(first) || !mvcam::UsablePath(second) || !mvcam::UsablePath(output))
    return call.BadArgument();
  // The merge takes nothing from the session, yet it is refused without one like the other
  // exports.
  if (!mvcam::CurrentSession()) return call.NoSession();
  return call.Finish(mvcam::MergeTwoImages(layout, first, second, output), L"合并图片成功", L"合并图片失败");
}
