// The built-in "Edit" control, single line: typed characters (WM_CHAR)
// up to its limit, backspace, the text read back with WM_GETTEXT, and with
// ES_PASSWORD its text drawn as mask characters. Tells its parent of every
// change (EN_CHANGE) and of a character refused at the limit (EN_MAXTEXT).
#include "user/window_class.h"

#include <w32/controls.h>
#include <w32/gdi.h>
#include <w32/user.h>

#include <string>

namespace w32 {
namespace user {

namespace {

// Keeps no object per control: the text lives with the default window procedure, and the limit and
// mask sit in two window slots where zero means unset, so the class must reserve room for two
// LONG_PTR values. EditWndProc passes a typed character to Type, which edits a copy of the whole
// text and hands it to Replace to store, repaint and announce. Paint reads the text back and masks
// just its own copy.
constexpr int kLimitSlot = 0;
constexpr int kMaskSlot = sizeof(LONG_PTR);
constexpr LRESULT kDefaultLimit = 30000;
constexpr LRESULT kLargestLimit = 0x7FFFFFFE;
constexpr wchar_t kDefaultMask = L'*';

void Notify(HWND hwnd, WORD code) {
  if (HWND parent = GetParent(hwnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

std::wstring TextOf(HWND hwnd) {
  // One character more than the length makes room for the terminator; the resize drops it again,
  // so "abc" is read into 4 characters and ends as 3.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, &text[0], static_cast<int>(text.size()))));
  return text;
}

LRESULT Limit(HWND hwnd) {
  LRESULT limit = GetWindowLongPtrW(hwnd, kLimitSlot);
  // Zero can only mean unset here, as EM_SETLIMITTEXT stores kLargestLimit when asked for 0.
  return limit > 0 ? limit : kDefaultLimit;
}

wchar_t Mask(HWND hwnd) {
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_PASSWORD)) return 0;
  LONG_PTR mask = GetWindowLongPtrW(hwnd, kMaskSlot);
  // The slot holds 0 while unset (default mask), -1 after a request for no mask, or else the mask
  // character itself.
  return mask < 0 ? 0 : mask ? static_cast<wchar_t>(mask) : kDefaultMask;
}

void Replace(HWND hwnd, const std::wstring& text) {
  // Calls DefWindowProcW directly, past the WM_SETTEXT case of EditWndProc. The text is stored
  // before the notice, so a parent reading the control on EN_CHANGE gets the new text.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_CHANGE);
}

void Type(HWND hwnd, wchar_t c) {
  std::wstring text = TextOf(hwnd);
  if (c == L'\b') {
    if (text.empty()) return;
    text.pop_back();
  } else if (c < L' ' || c == 0x7F) {
    return;  // other control characters insert nothing
  } else if (static_cast<LRESULT>(text.size()) >= Limit(hwnd)) {
    // Backspace is handled above, so a full control can still be shortened.
    Notify(hwnd, EN_MAXTEXT);
    return;
  } else {
    text.push_back(c);
  }
  Replace(hwnd, text);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client = FillControlBackground(hwnd, dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
  std::wstring text = TextOf(hwnd);
  if (wchar_t mask = Mask(hwnd)) text.assign(text.size(), mask);
  SetTextColor(dc, RGB(0, 0, 0));
  client.left += 2;
  DrawTextW(dc, text.c_str(), -1, &client, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      Type(hwnd, static_cast<wchar_t>(wParam));
      return 0;
    case EM_SETLIMITTEXT:
      SetWindowLongPtrW(hwnd, kLimitSlot, wParam ? static_cast<LONG_PTR>(wParam) : kLargestLimit);
      return 0;
    case EM_GETLIMITTEXT:
      return Limit(hwnd);
    case EM_SETPASSWORDCHAR:
      // 0 shows the text as it is.
      SetWindowLongPtrW(hwnd, kMaskSlot, wParam ? static_cast<LONG_PTR>(wParam) : -1);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return Mask(hwnd);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, because Paint fills the background itself.
      return 1;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace user
}  // namespace w32
