// Moving the previews and the shortcut hook.
#include "api/session/session.h"

#include <w32/module.h>

namespace mvcam {

void CMVCameraInterfacePrivate::ResizeVideo(int x, int y, int width, int height) {
  const RECT rect{x, y, x + width, y + height};
  for (auto& holder : holders_)
    if (holder) holder->MoveDisplay(rect);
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
