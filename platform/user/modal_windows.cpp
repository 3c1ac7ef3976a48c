// The modal elements' common window class, placement and loop.
#include "user/modal_windows.h"

#include "user/presenter_notice.h"

#include <w32/controls.h>
#include <w32/gdi.h>

#include <algorithm>
#include <mutex>

namespace w32 {
namespace user {

namespace {

// Gives modal elements one window class, creates and places their windows, and runs them until
// they end. Forward passes messages to the procedure stored in each window, so elements with
// different behaviour share the class. A caller creates the hidden window, adds controls, centres
// it, then calls RunModalWindow, which shows it, loops and destroys it; the data pointer handed
// over at creation must stay valid until then.
const wchar_t kClass[] = L"W32ModalElement";

LRESULT CALLBACK Forward(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The element's own procedure rides in the window's first extra slot.
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, 0));
  // The slot is still empty while CreateWindowExW runs, so creation messages go to DefWindowProcW
  // and the element's procedure does not see them.
  if (proc) return proc(hwnd, message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = Forward;
    // Reserves the slot at offset 0 that Forward reads and CreateModalWindow fills.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
  });
}

}  // namespace

HWND CreateModalWindow(const wchar_t* title, DWORD style, int clientWidth, int clientHeight, HWND owner,
                       WNDPROC proc, void* data) {
  RegisterOnce();
  RECT r{0, 0, clientWidth, clientHeight};
  // Grows the client size by caption and borders, so that the client area comes out as asked.
  AdjustWindowRectEx(&r, style, FALSE, 0);
  HWND hwnd = CreateWindowExW(0, kClass, title, style & ~WS_VISIBLE, 0, 0, r.right - r.left,
                              r.bottom - r.top, owner, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  // The data goes in before the procedure, so the procedure can rely on finding it from its first
  // message.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(proc));
  return hwnd;
}

void CentreOver(HWND window, HWND owner) {
  RECT w, o{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetWindowRect(window, &w);
  if (owner) GetWindowRect(owner, &o);
  int width = w.right - w.left, height = w.bottom - w.top;
  int x = o.left + ((o.right - o.left) - width) / 2, y = o.top + ((o.bottom - o.top) - height) / 2;
  // An owner at left 1800, 100 wide, puts a 400-wide window at 1650, which is pulled back to 1920
  // - 400 = 1520. The outer max keeps the left edge visible when the window is wider than the
  // screen.
  x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
  y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunModalWindow(HWND window, HWND owner, present::WindowKind kind, HWND focus,
                    const std::function<bool()>& ended,
                    const std::function<bool(const MSG&)>& keys) {
  SetPresentKind(window, kind, true);
  // A menu is shown without being activated, so the owner stays active and needs no reactivation
  // at the end.
  ShowWindow(window, kind == present::WindowKind::Menu ? SW_SHOWNA : SW_SHOW);
  if (focus) SetFocus(focus);
  RunModalLoop(owner, ended, keys);
  DestroyWindow(window);
  // The owner may have been destroyed while the loop ran, hence the second check.
  if (owner && IsWindow(owner) && kind != present::WindowKind::Menu) SetActiveWindow(owner);
}

HWND AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w,
                int h, int id) {
  // For a child window the menu parameter carries the control id, which GetDlgCtrlID and
  // WM_COMMAND later report.
  HWND hwnd = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (hwnd) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return hwnd;
}

// Key messages are addressed to the focused control, so children have to count as well as the
// window itself.
bool IsKeyDownIn(const MSG& msg, HWND window) {
  return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
         (msg.hwnd == window || IsChild(window, msg.hwnd));
}

}  // namespace user
}  // namespace w32
