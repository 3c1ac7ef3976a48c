// The built-in "Static" control: a text or picture label. It keeps the
// image handed to it by STM_SETIMAGE and STM_SETICON, and with SS_NOTIFY
// tells its parent of clicks.
#include "user/window_class.h"

#include <w32/controls.h>
#include <w32/gdi.h>
#include <w32/user.h>

namespace w32 {
namespace user {

namespace {

// Answers the messages of a static label or picture and paints it. StaticWndProc is the entry:
// image messages go through SetImage, which stores a handle and its type in the window's extra
// bytes and asks for a repaint; Paint later reads both back. FillControlBackground gets the brush
// from the parent and fills the client area before Paint draws on it. Mouse presses reach the
// parent through Notify as WM_COMMAND.
constexpr int kImageSlot = 0;
// The two slots lie side by side, so the window class must reserve at least two LONG_PTRs of extra
// bytes.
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

// A picture static (SS_BITMAP) shows its bitmap, centred with
// SS_CENTERIMAGE, else at the top left; a text static its text. Both on the
// brush the parent gives for WM_CTLCOLORSTATIC.
void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client = FillControlBackground(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(hwnd, kImageSlot));
  BITMAP info{};
  // The low five style bits hold one kind, not flags, hence the comparison after masking. The type
  // check keeps an icon handle in the shared slot from being drawn as a bitmap.
  if ((style & 0x1Fu) == SS_BITMAP && bitmap && GetWindowLongPtrW(hwnd, kTypeSlot) == IMAGE_BITMAP &&
      GetObjectW(bitmap, sizeof info, &info)) {
    int x = 0, y = 0;
    if (style & SS_CENTERIMAGE) {
      // A bitmap larger than the client area gives a negative offset and loses both edges evenly:
      // 100 wide with a 120 wide bitmap gives x = -10.
      x = (client.right - info.bmWidth) / 2;
      y = (client.bottom - info.bmHeight) / 2;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that is deleted; it is not freed here.
    SelectObject(source, old);
    DeleteDC(source);
  } else if ((style & 0x1Fu) <= SS_RIGHT) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    SetTextColor(dc, RGB(0, 0, 0));
    UINT align = (style & 0x1Fu) == SS_CENTER ? DT_CENTER : (style & 0x1Fu) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    DrawTextW(dc, text, -1, &client, align | DT_WORDBREAK);
  }
  EndPaint(hwnd, &ps);
}

// Returns the previous handle whatever its type was, and deletes neither image, so the caller can
// dispose of the old one.
LRESULT SetImage(HWND hwnd, WPARAM type, LPARAM image) {
  LONG_PTR old = SetWindowLongPtrW(hwnd, kImageSlot, image);
  SetWindowLongPtrW(hwnd, kTypeSlot, static_cast<LONG_PTR>(type));
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

}  // namespace

RECT FillControlBackground(HWND hwnd, HDC dc, UINT colorMessage, int fallback) {
  RECT client;
  GetClientRect(hwnd, &client);
  HWND parent = GetParent(hwnd);
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, colorMessage,
                                                              reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(hwnd)))
                      : nullptr;
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(fallback));
  // Set after the parent has handled the colour message, so text drawn later leaves the brush
  // visible whatever mode the parent chose.
  SetBkMode(dc, TRANSPARENT);
  return client;
}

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
      // Without SS_NOTIFY the mouse passes through to the window beneath.
      return (GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return kDlgcStatic;
    case WM_SETTEXT: {
      // The new text must be stored before the repaint is requested.
      LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, since Paint fills the whole client area itself.
      return 1;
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
