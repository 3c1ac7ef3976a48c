#include "capture/display/show_video_impl.h"

#include "capture/display/display_window_messages.h"

#include <w32/sync.h>
#include <w32/user.h>

namespace {

constexpr UINT kCanvasId = 0xFFFF;

}  // namespace

CShowVideoImpl::CShowVideoImpl() = default;

CShowVideoImpl::~CShowVideoImpl() {
  StopWorkers();
  HWND window = GetSafeHwnd();
  if (window && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    // Deleted off its thread the canvas cannot destroy its window; it lets
    // go of it, and the window's own thread closes it when it next looks.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  core_->window.store(nullptr);
  DestroyWindow();
}

bool CShowVideoImpl::Create(HWND parent, int left, int top, int right, int bottom) {
  if (GetSafeHwnd()) return false;
  parent_ = parent;
  rect_ = RECT{left, top, right, bottom};
  StartWorkers();
  if (!CObjectContainer::Create(parent, rect_, kCanvasId, WS_CHILD | WS_VISIBLE | WS_BORDER | SS_NOTIFY))
    return false;
  core_->window.store(GetSafeHwnd());
  return GetSafeHwnd() != nullptr;
}

bool CShowVideoImpl::SetAngle(int degrees) { return ApplyAngle(degrees); }

void CShowVideoImpl::Zoom(bool in) {
  if (in)
    ZoomIn();
  else
    ZoomOut();
}

LRESULT CShowVideoImpl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto result = mvcam::HandleDisplayMessage(*core_, this, message, wParam, lParam)) return *result;
  return CObjectContainer::WindowProc(message, wParam, lParam);
}
