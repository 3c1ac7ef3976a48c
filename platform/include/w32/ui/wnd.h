// CWnd: an object bound to a window of the headless window system.
//
// A CWnd is attached to its window by subclassing: the window's procedure
// becomes the object's WindowProc, which falls back to the procedure the
// window had (Default). Notifications a dialog reflects back to a control
// (OCM_ + message) reach the control's OnChildNotify. The object forgets
// its window when the window is destroyed; destroying the object leaves
// the window alone unless the object created it.
#pragma once

#include <w32/controls.h>
#include <w32/types.h>
#include <w32/user.h>

#include <string>

namespace w32 {
namespace ui {

class W32API CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd();

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  // The object subclassing `hwnd`, null when there is none.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Binds the object to the control `id` of `parent` (or to `hwnd`).
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  BOOL SubclassWindow(HWND hwnd);
  HWND UnsubclassWindow();
  // Creates a child control of class `className` and binds to it; the
  // object then destroys it with itself.
  BOOL CreateControl(LPCWSTR className, DWORD style, const RECT& rect, HWND parent, UINT id,
                     LPCWSTR text = L"");
  BOOL DestroyWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  std::wstring GetWindowText() const;
  void SetWindowText(const std::wstring& text) { ::SetWindowTextW(m_hWnd, text.c_str()); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add);
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
  }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
  void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw, 0); }

 protected:
  // The object's message handling; the default is Default().
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's own handling of the message WindowProc is in.
  LRESULT Default();
  // A notification the parent dialog reflected back (message is
  // WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, ...). TRUE with a nonzero `result`
  // when handled here.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Called once the window is gone; m_hWnd is already null.
  virtual void PostNcDestroy() {}

 private:
  static LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC superProc_ = nullptr;
  bool owned_ = false;
  struct Current {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } current_{};
};

}  // namespace ui
}  // namespace w32
