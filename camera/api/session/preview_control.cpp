// Moving the previews and the shortcut hook.
#include "api/frame/error_codes.h"
#include "api/session/session.h"
#include "api/session/window_rect.h"

#include <w32/module.h>

namespace mvcam {

int CMVCameraInterfacePrivate::ResizeVideo(int x, int y, int width, int height) {
  RECT rect;
  if (!RectOfSize(x, y, width, height, rect)) return err::kBadArgument;
  for (auto& holder : holders_)
    if (holder) holder->MoveDisplay(rect);
  return err::kOk;
}

void CMVCameraInterfacePrivate::UpdateHotKeyHook() {
  if (!ReceiverWindow()) {
    hotKeys_.Remove();
    return;
  }
  if (hotKeys_.Installed()) return;
  // The hook is the library's own: its module is the one this code lies in.
  static const char anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&anchor), &module);
  hotKeys_.Install(module);
}

}  // namespace mvcam
