// The built-in "Button" control: push buttons and check boxes. A click
// (mouse button released over an enabled button, or BM_CLICK) toggles an
// automatic check box and tells the parent with BN_CLICKED.
#include "user/window_class.h"

#include <w32/controls.h>

namespace w32 {
namespace user {

namespace {

// Offset into the window's extra bytes, which the window class must reserve.
constexpr int kCheckSlot = 0;
constexpr int kBoxSize = 13;

UINT TypeOf(HWND hwnd) { return static_cast<UINT>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & BS_TYPEMASK; }
bool IsCheckBox(HWND hwnd) { return TypeOf(hwnd) == BS_CHECKBOX || TypeOf(hwnd) == BS_AUTOCHECKBOX; }

// Shared by mouse and BM_CLICK, so a disabled button ignores both. The check changes before the
// parent hears of the click, so a parent that asks for it in its handler gets the new state. A
// plain BS_CHECKBOX is not toggled.
void Clicked(HWND hwnd) {
  if (!IsWindowEnabled(hwnd)) return;
  if (TypeOf(hwnd) == BS_AUTOCHECKBOX) {
    LONG_PTR check = GetWindowLongPtrW(hwnd, kCheckSlot);
    // Sent as a message, so a subclass sees the change and BM_SETCHECK does the repaint.
    SendMessageW(hwnd, BM_SETCHECK, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  }
  if (HWND parent = GetParent(hwnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client = FillControlBackground(hwnd, dc, IsCheckBox(hwnd) ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN,
                                      COLOR_BTNFACE);
  SetTextColor(dc, IsWindowEnabled(hwnd) ? RGB(0, 0, 0) : RGB(128, 128, 128));
  // Captions are drawn up to 255 characters.
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  RECT label = client;
  if (IsCheckBox(hwnd)) {
    // Centres the box vertically: a height of 20 gives (20 - 13) / 2 = 3, so it spans 3 to 16.
    int top = (client.bottom - kBoxSize) / 2;
    RECT box{0, top, kBoxSize, top + kBoxSize};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (GetWindowLongPtrW(hwnd, kCheckSlot) == BST_CHECKED) {
      // Three pixels in on each side leave a mark of 7 by 7.
      RECT tick{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
      FillRect(dc, &tick, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    label.left = kBoxSize + 4;
    DrawTextW(dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  } else {
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawTextW(dc, text, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK:
      return IsCheckBox(hwnd) ? GetWindowLongPtrW(hwnd, kCheckSlot) : BST_UNCHECKED;
    case BM_SETCHECK:
      // Setting the same value again causes no repaint, and push buttons ignore the message.
      if (IsCheckBox(hwnd) && GetWindowLongPtrW(hwnd, kCheckSlot) != static_cast<LONG_PTR>(wParam)) {
        SetWindowLongPtrW(hwnd, kCheckSlot, static_cast<LONG_PTR>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case BM_GETSTATE:
      return GetWindowLongPtrW(hwnd, kCheckSlot);
    case BM_CLICK:
      Clicked(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      // With the capture, the release is delivered here even if the pointer has left the button.
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // Read before the capture is released. A release without a press here does not count, nor
      // does one outside the client area, which lets the user back out by dragging away.
      bool captured = GetCapture() == hwnd;
      if (captured) ReleaseCapture();
      RECT client;
      GetClientRect(hwnd, &client);
      if (captured && PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) Clicked(hwnd);
      return 0;
    }
    case WM_ENABLE:
    case WM_SETTEXT: {
      // The default handling comes first, so the repaint shows the new text or state.
      LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, because Paint fills it anyway; this avoids flicker.
      return 1;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace user
}  // namespace w32
