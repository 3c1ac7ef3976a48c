// CWnd: binding objects to windows by subclassing.
#include <w32/ui/wnd.h>

#include <vector>

namespace w32 {
namespace ui {

namespace {

// The window property that holds the address of the attached CWnd.
const wchar_t kObjectProp[] = L"w32.ui.CWnd";

}  // namespace

// A window made by CreateControl dies with its object; one that was merely attached gets its old
// procedure back and lives on.
CWnd::~CWnd() {
  if (owned_) {
    DestroyWindow();
  } else {
    UnsubclassWindow();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  return hwnd ? static_cast<CWnd*>(GetPropW(hwnd, kObjectProp)) : nullptr;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Keeps the pairing one to one: an object holds one window, and a window has one object.
  if (m_hWnd || !IsWindow(hwnd) || FromHandlePermanent(hwnd)) return FALSE;
  // Set before the procedure is swapped, since SubclassProc finds the object through it.
  SetPropW(hwnd, kObjectProp, this);
  superProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
  m_hWnd = hwnd;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  HWND hwnd = m_hWnd;
  if (!hwnd) return nullptr;
  if (IsWindow(hwnd)) {
    // The reverse order of attaching: while SubclassProc is still installed, the property must be
    // there.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(superProc_));
    RemovePropW(hwnd, kObjectProp);
  }
  m_hWnd = nullptr;
  superProc_ = nullptr;
  return hwnd;
}

BOOL CWnd::CreateControl(LPCWSTR className, DWORD style, const RECT& rect, HWND parent, UINT id,
                         LPCWSTR text) {
  if (m_hWnd) return FALSE;
  // The rectangle holds corners, the call wants sizes: {10, 10, 110, 30} becomes 100 by 20.
  // Creation messages run before the attachment, so WindowProc does not see them.
  HWND hwnd = CreateWindowExW(0, className, text ? text : L"", style | WS_CHILD, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!hwnd) return FALSE;
  if (!SubclassWindow(hwnd)) {
    ::DestroyWindow(hwnd);
    return FALSE;
  }
  owned_ = true;
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  owned_ = false;
  // m_hWnd is cleared by SubclassProc during the call, when WM_NCDESTROY arrives.
  HWND hwnd = m_hWnd;
  return hwnd && ::DestroyWindow(hwnd);
}

std::wstring CWnd::GetWindowText() const {
  int length = GetWindowTextLengthW(m_hWnd);
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1, 0);
  GetWindowTextW(m_hWnd, text.data(), length + 1);
  return text.data();
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  // Removal comes first, so a bit named in both arguments ends up set.
  DWORD style = GetStyle(), changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
  return TRUE;
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM) { return Default(); }

// Passes on the message saved in current_, so changes an override makes to its own parameters have
// no effect here.
LRESULT CWnd::Default() {
  return superProc_ ? CallWindowProcW(superProc_, m_hWnd, current_.message, current_.wParam, current_.lParam)
                    : DefWindowProcW(m_hWnd, current_.message, current_.wParam, current_.lParam);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CWnd::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* self = FromHandlePermanent(hwnd);
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Handlers can send messages to the same window; restoring the outer one afterwards keeps a
  // later Default call correct.
  Current saved = self->current_;
  self->current_ = Current{message, wParam, lParam};
  LRESULT result = 0;
  // Parents send notifications back to the control with OCM__BASE added; the range includes
  // WM_NOTIFY and WM_COMMAND.
  if (message >= OCM__BASE + WM_DRAWITEM && message <= OCM__BASE + WM_CTLCOLORSTATIC) {
    if (!self->OnChildNotify(message - OCM__BASE, wParam, lParam, &result)) result = 0;
  } else if (message == WM_NCDESTROY) {
    // The window goes: give it its own last message, then let go of it.
    WNDPROC super = self->superProc_;
    result = super ? CallWindowProcW(super, hwnd, message, wParam, lParam)
                   : DefWindowProcW(hwnd, message, wParam, lParam);
    RemovePropW(hwnd, kObjectProp);
    self->m_hWnd = nullptr;
    self->superProc_ = nullptr;
    self->owned_ = false;
    // Must come before PostNcDestroy, because the object is not touched after that hook.
    self->current_ = saved;
    self->PostNcDestroy();
    return result;
  } else {
    result = self->WindowProc(message, wParam, lParam);
  }
  self->current_ = saved;
  return result;
}

}  // namespace ui
}  // namespace w32
