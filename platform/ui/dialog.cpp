// CDialogEx: the dialog procedure that hands a dialog's messages to its
// object.
#include <w32/ui/dialog.h>

namespace w32 {
namespace ui {

CDialogEx::~CDialogEx() {
  // By now the derived part is gone, so messages sent during the destruction reach the handlers of
  // this class and not their overrides.
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

// The handle is not taken from the return value: DialogProc stores it when WM_INITDIALOG brings
// the object's address back in lParam.
BOOL CDialogEx::Create(const DialogTemplate& dialogTemplate, HWND parent) {
  if (m_hWnd) return FALSE;
  DialogTemplate t = dialogTemplate;
  // A child window cannot exist without a parent, so the style is changed, in a copy that leaves
  // the caller's template alone.
  if (!parent) t.style = (t.style & ~(WS_CHILD | DS_CONTROL)) | WS_POPUP;
  return CreateDialogFromTemplate(nullptr, t, parent, &CDialogEx::DialogProc,
                                  reinterpret_cast<LPARAM>(this)) != nullptr;
}

// The defaults report "not handled", which leaves the message to the system's dialog handling; a
// null brush does the same for colours.
BOOL CDialogEx::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CDialogEx::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
HBRUSH CDialogEx::OnCtlColor(HDC, HWND, UINT) { return nullptr; }
BOOL CDialogEx::OnDrawItem(int, LPDRAWITEMSTRUCT) { return FALSE; }
BOOL CDialogEx::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { return FALSE; }
BOOL CDialogEx::OnDialogMessage(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

INT_PTR CDialogEx::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDialogEx*>(lParam);
    // Both links must be in place before OnInitDialog, since messages its calls cause come back
    // through DialogProc and look the object up here.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->m_hWnd = hwnd;
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<CDialogEx*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Messages such as WM_SETFONT can come before WM_INITDIALOG, when no object is stored yet.
  if (!self) return FALSE;
  if (message == WM_NCDESTROY) {
    // The links are cut before the hook runs, and self is not touched after it.
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->m_hWnd = nullptr;
    self->PostNcDestroy();
    return FALSE;
  }
  return self->HandleDialogMessage(message, wParam, lParam);
}

INT_PTR CDialogEx::HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    case WM_NOTIFY:
      if (!OnNotify(wParam, lParam, &result)) return FALSE;
      // A dialog procedure's return value says just whether the message was handled; the actual
      // answer travels in this slot.
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
      return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSCROLLBAR:
      // The colour messages are an exception to that slot: the brush is returned directly, and
      // null selects the default colours.
      return reinterpret_cast<INT_PTR>(
          OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message));
    case WM_DRAWITEM:
      return OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    case WM_MEASUREITEM:
      return OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    default:
      if (!OnDialogMessage(message, wParam, lParam, &result)) return FALSE;
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

}  // namespace ui
}  // namespace w32
