// The built-in "Static" control: a text or picture label. It keeps the
// image handed to it by STM_SETIMAGE and STM_SETICON, and with SS_NOTIFY
// tells its parent of clicks.
#include "user/window_class.h"

#include <w32/user.h>

namespace w32 {
namespace user {

namespace {

constexpr int kImageSlot = 0;
constexpr int kTypeSlot = sizeof(LONG_PTR);
constexpr WORD kStnClicked = 0;
constexpr WORD kStnDblClk = 1;
constexpr LRESULT kDlgcStatic = 0x0100;

void Notify(HWND hwnd, WORD code) {
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_NOTIFY)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
               reinterpret_cast<LPARAM>(hwnd));
}

LRESULT SetImage(HWND hwnd, WPARAM type, LPARAM image) {
  LONG_PTR old = SetWindowLongPtrW(hwnd, kImageSlot, image);
  SetWindowLongPtrW(hwnd, kTypeSlot, static_cast<LONG_PTR>(type));
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

}  // namespace

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case STM_SETIMAGE:
      return SetImage(hwnd, wParam, lParam);
    case STM_SETICON:
      return SetImage(hwnd, IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETIMAGE:
      return GetWindowLongPtrW(hwnd, kTypeSlot) == static_cast<LONG_PTR>(wParam)
                 ? GetWindowLongPtrW(hwnd, kImageSlot)
                 : 0;
    case STM_GETICON:
      return GetWindowLongPtrW(hwnd, kTypeSlot) == IMAGE_ICON ? GetWindowLongPtrW(hwnd, kImageSlot)
                                                              : 0;
    case WM_NCHITTEST:
      return (GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return kDlgcStatic;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_LBUTTONDOWN:
      Notify(hwnd, kStnClicked);
      return 0;
    case WM_LBUTTONDBLCLK:
      Notify(hwnd, kStnDblClk);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace user
}  // namespace w32
