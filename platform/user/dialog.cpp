// Dialogs built from templates written in code, the dialog window class
// ("#32770") and the reflection of control notifications.
#include "user/window_class.h"

#include <w32/controls.h>
#include <w32/error.h>

namespace w32 {
namespace user {

namespace {

// One slot past DWLP_USER, holding the dialog's packed base units. With 8-byte slots DWLP_USER is
// 16 and this is 24, so the dialog class must reserve at least 32 extra bytes.
constexpr int kUnitsSlot = DWLP_USER + sizeof(LONG_PTR);

// Rounds to nearest, halves away from zero: 7 * 6 / 4 is (42 + 2) / 4 = 11, and -7 gives -11. The
// product is 64-bit so it cannot overflow; the denominator must be positive, and callers here pass
// 4 or 8.
int MulDiv(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

// Horizontal and vertical base units (pixels per 4 and per 8 dialog units)
// of a font of `points` at 96 DPI; "MS Shell Dlg" 8 gives 6 and 13.
LONG BaseUnits(int points) {
  // A missing or negative size counts as 8 points. For 9 points the result is 58 / 8 = 7 and 121 /
  // 8 = 15.
  if (points <= 0) points = 8;
  return MAKELONG((6 * points + 4) / 8, (13 * points + 4) / 8);
}

// Zero means no units were stored, as in a dialog not built by CreateDialogFromTemplate; 8 points
// is then assumed.
LONG UnitsOf(HWND dialog) {
  LONG units = static_cast<LONG>(GetWindowLongPtrW(dialog, kUnitsSlot));
  return units ? units : BaseUnits(8);
}

// Converts edges rather than sizes, so items that touch in dialog units also touch in pixels. With
// a horizontal unit of 6, x 1 and cx 1 give edges 2 and 3, a width of 1, while cx converted alone
// would round to 2.
RECT ToPixels(LONG units, int x, int y, int cx, int cy) {
  int bx = LOWORD(units), by = HIWORD(units);
  return RECT{MulDiv(x, bx, 4), MulDiv(y, by, 8), MulDiv(x + cx, bx, 4), MulDiv(y + cy, by, 8)};
}

// The control a notification comes from, null when it names none.
HWND SenderOf(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Menu and accelerator commands carry no control handle, so they yield null and are not
    // reflected.
    case WM_COMMAND:
      return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
      return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM:
      return lParam ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    // This structure holds a control id but no handle, so the control is looked up.
    case WM_MEASUREITEM:
      return lParam ? GetDlgItem(dialog, static_cast<int>(
                                             reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID))
                    : nullptr;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSCROLLBAR:
      return reinterpret_cast<HWND>(lParam);
    default:
      (void)wParam;
      return nullptr;
  }
}

// Messages whose answer the dialog procedure returns itself rather than
// through DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
  // The range spans the WM_CTLCOLOR messages, whose return value is a brush.
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

}  // namespace

// Three stages, each able to end the message: the control that sent it, then the dialog procedure,
// then the defaults below.
LRESULT DialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND child = SenderOf(hwnd, message, wParam, lParam)) {
    // Reflection is limited to descendants, so a handle to some unrelated window in the message is
    // not sent anything.
    if (child != hwnd && IsChild(hwnd, child)) {
      // The OCM__BASE offset lets a control tell its own reflected notification from one its
      // children send it. A zero answer passes the message on to the dialog procedure.
      LRESULT reflected = SendMessageW(child, OCM__BASE + message, wParam, lParam);
      if (reflected) return reflected;
    }
  }
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
  if (proc) {
    // Cleared first, so a procedure that handles the message without setting a result returns 0
    // and not the answer to an earlier message.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(hwnd, message, wParam, lParam);
    if (handled) return AnswersDirectly(message) ? handled : GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
  }
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      // System colour brushes belong to the system, so the receiver must not delete them.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                                                                                     : COLOR_BTNFACE));
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      // The dialog asks itself for the brush, which lets the dialog procedure choose the
      // background by answering WM_CTLCOLORDLG.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(hwnd, WM_CTLCOLORDLG, wParam,
                                                         reinterpret_cast<LPARAM>(hwnd)));
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CLOSE:
      // A dialog closes as its Cancel button would.
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace user

// Builds the frame, then the controls in template order, then sends WM_INITDIALOG. Returns null if
// a step fails or the dialog was destroyed on the way.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent,
                              DLGPROC proc, LPARAM param) {
  LONG units = user::BaseUnits(t.pointSize);
  RECT frame = user::ToPixels(units, t.x, t.y, t.cx, t.cy);
  // The template's size is that of the client area; the frame is added around it.
  AdjustWindowRectEx(&frame, t.style, FALSE, t.exStyle);
  // Created hidden: the controls and WM_INITDIALOG come first.
  HWND dialog = CreateWindowExW(t.exStyle, WC_DIALOG, t.caption.c_str(), t.style & ~WS_VISIBLE,
                                frame.left, frame.top, frame.right - frame.left,
                                frame.bottom - frame.top, parent, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  // Stored after creation has returned, so messages sent during it find no dialog procedure and
  // get default handling. The units must be in place before WM_INITDIALOG, whose handler may call
  // MapDialogRect.
  SetWindowLongPtrW(dialog, user::kUnitsSlot, units);
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HWND firstTab = nullptr;
  for (const DialogItem& item : t.items) {
    RECT r = user::ToPixels(units, item.x, item.y, item.cx, item.cy);
    HWND control = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(),
                                   item.style | WS_CHILD, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance,
                                   nullptr);
    if (!control) {
      // Saved because DestroyWindow may change the last error. Destroying the dialog also takes
      // the controls made so far.
      DWORD error = GetLastError();
      DestroyWindow(dialog);
      SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (!firstTab && (item.style & WS_TABSTOP)) firstTab = control;
  }
  // A nonzero answer asks for the default focus; a procedure that set the focus itself returns
  // FALSE to keep it.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) && firstTab)
    SetFocus(firstTab);
  // The WM_INITDIALOG handler may have destroyed the dialog. SW_SHOWNA shows it without activating
  // it.
  if (IsWindow(dialog) && (t.style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOWNA);
  return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace w32

extern "C" {

LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return w32::user::DialogWndProc(hwnd, message, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  // A missing control gives 0, which the caller cannot tell from a control that answered 0.
  return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int count) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    // Leaves an empty string in the buffer, so a caller that ignores the count does not read stale
    // text.
    if (text && count > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(control, text, count));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  // The control's answer is dropped; TRUE means just that the control exists.
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  // A missing control reads as 0, the same as BST_UNCHECKED.
  return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  // Rewrites the rectangle in place. With units 6 and 13, (4, 8, 54, 22) becomes (6, 13, 81, 36).
  if (!rect || !IsWindow(dialog)) return FALSE;
  *rect = w32::user::ToPixels(w32::user::UnitsOf(dialog), rect->left, rect->top,
                              rect->right - rect->left, rect->bottom - rect->top);
  return TRUE;
}

// Independent of a particular dialog's font; MapDialogRect uses the units stored with the dialog
// instead.
LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }  // the system font

BOOL EndDialog(HWND dialog, INT_PTR result) {
  // A modal dialog ends here. For others, ShowWindow returns the previous visibility, so || TRUE
  // makes hiding an already hidden dialog succeed too.
  if (IsWindow(dialog) && w32::user::EndModalDialog(dialog, result)) return TRUE;
  // Modeless dialogs of this layer end by being hidden; their owner
  // destroys them.
  return IsWindow(dialog) ? ShowWindow(dialog, SW_HIDE) || TRUE : FALSE;
}

}  // extern "C"
