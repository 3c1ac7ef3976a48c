// A popup menu as a window, for a person who sees it through a presenter.
// It holds the mouse capture while it is open: a click outside it closes
// it, a button released over an item chooses that item (once the pointer
// moved or a button was pressed in the menu, so the release of the click
// that opened it chooses nothing). Up and Down move, Enter chooses, Escape
// closes.
#include "user/modal_windows.h"
#include "user/presenter_notice.h"

#include <w32/controls.h>
#include <w32/gdi.h>

#include <algorithm>

namespace w32 {
namespace user {

namespace {

// Lays out a popup menu, shows it under mouse capture and runs a modal loop until an item is
// chosen or the menu is dismissed. Mouse messages arrive through the window procedure and keys
// through a filter passed to the loop, and both change one MenuState on the stack. Either way the
// menu ends through Choose, which records the item's id, or 0 for nothing. The capture must be set
// after the window is shown, as losing it counts as a dismissal.
constexpr int kRow = 22, kSeparator = 7, kWidthMin = 120;

struct MenuState {
  const std::vector<MenuEntry>* items = nullptr;
  // Runs parallel to items, with one rectangle per entry including separators, so a row number
  // indexes both.
  std::vector<RECT> rows;
  // The highlighted row, or -1 for none; SetHot keeps it on choosable entries.
  int hot = -1;
  bool armed = false;
  // Screen position where the menu was opened, against which the first mouse moves are compared.
  POINT opened{};
  bool ended = false;
  UINT_PTR chosen = 0;
};

bool Chooseable(const MenuEntry& e) { return !(e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

int RowAt(const MenuState& s, POINT p) {
  for (size_t i = 0; i < s.rows.size(); ++i)
    if (PtInRect(&s.rows[i], p)) return static_cast<int>(i);
  return -1;
}

void SetHot(HWND hwnd, MenuState& s, int row) {
  // Moving onto a separator or a disabled entry removes the highlight instead of leaving it on the
  // previous row.
  if (row >= 0 && !Chooseable((*s.items)[static_cast<size_t>(row)])) row = -1;
  if (row == s.hot) return;
  s.hot = row;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd, const MenuState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const MenuEntry& e = (*s.items)[i];
    RECT r = s.rows[i];
    if (e.flags & MF_SEPARATOR) {
      RECT line{r.left + 4, r.top + 3, r.right - 4, r.top + 4};
      FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
      continue;
    }
    bool hot = static_cast<int>(i) == s.hot;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, !Chooseable(e) ? GetSysColor(COLOR_GRAYTEXT)
                     : hot          ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                    : GetSysColor(COLOR_WINDOWTEXT));
    RECT text{r.left + 20, r.top, r.right - 8, r.bottom};
    DrawTextW(dc, e.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

void Choose(MenuState& s, int row) {
  s.ended = true;
  // A row of -1 or an entry that cannot be chosen still ends the menu, with 0 as the result.
  s.chosen = row >= 0 && Chooseable((*s.items)[static_cast<size_t>(row)]) ? (*s.items)[static_cast<size_t>(row)].id : 0;
}

LRESULT CALLBACK MenuProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<MenuState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT client;
  GetClientRect(hwnd, &client);
  switch (message) {
    case WM_PAINT: Paint(hwnd, *s); return 0;
    case WM_MOUSEMOVE: {
      POINT screen = p;
      ClientToScreen(hwnd, &screen);
      // The comparison is made in screen coordinates, so a move message reported at the opening
      // point, with no real movement, does not arm the menu.
      if (screen.x != s->opened.x || screen.y != s->opened.y) s->armed = true;
      SetHot(hwnd, *s, RowAt(*s, p));
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      // The capture delivers clicks from outside as well, with coordinates beyond the client area.
      if (!PtInRect(&client, p)) {
        Choose(*s, -1);  // a click elsewhere closes the menu
      } else {
        s->armed = true;
        SetHot(hwnd, *s, RowAt(*s, p));
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (s->armed && PtInRect(&client, p)) {
        int row = RowAt(*s, p);
        // Releasing over a separator or a disabled entry leaves the menu open.
        if (row >= 0 && Chooseable((*s->items)[static_cast<size_t>(row)])) Choose(*s, row);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // The check of ended protects a choice already made: releasing the capture at the end sends
      // this message too, and would otherwise reset the chosen id to 0.
      if (reinterpret_cast<HWND>(lParam) != hwnd && !s->ended) Choose(*s, -1);
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

UINT_PTR RunPopupMenuWindow(HWND owner, POINT screen, const std::vector<MenuEntry>& items) {
  MenuState s;
  s.items = &items;
  s.opened = screen;
  int width = kWidthMin, y = 2;
  HDC measure = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(measure, GetStockObject(DEFAULT_GUI_FONT));
  for (const MenuEntry& e : items) {
    int h = (e.flags & MF_SEPARATOR) ? kSeparator : kRow;
    // The right edge stays 0 until all entries are measured. Item, separator, item take y from 2
    // to 24, 31 and 53, for a height of 55.
    s.rows.push_back(RECT{2, y, 0, y + h});
    y += h;
    SIZE size{};
    if (!(e.flags & MF_SEPARATOR)) GetTextExtentPoint32W(measure, e.text.c_str(), static_cast<int>(e.text.size()), &size);
    // A text 100 wide asks for 140. The row then ends at 138 and its text runs from 22 to 130,
    // which leaves some slack.
    width = std::max(width, static_cast<int>(size.cx) + 40);
  }
  SelectObject(measure, old);
  DeleteDC(measure);
  for (RECT& r : s.rows) r.right = width - 2;
  HWND menu = CreateModalWindow(L"", WS_POPUP | WS_BORDER, width, y + 2, owner, MenuProc, &s);
  if (!menu) return 0;
  RECT outer;
  GetWindowRect(menu, &outer);
  int w = outer.right - outer.left, h = outer.bottom - outer.top;
  // Near an edge the menu is shifted back: with a screen 1000 wide and a menu of 140, opening at
  // 950 puts it at 860. The lower limit of 0 below wins if the menu is larger than the screen.
  int x = std::min<int>(screen.x, GetSystemMetrics(SM_CXSCREEN) - w);
  int top = std::min<int>(screen.y, GetSystemMetrics(SM_CYSCREEN) - h);
  SetWindowPos(menu, HWND_TOP, std::max(0, x), std::max(0, top), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  auto keys = [&](const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    int n = static_cast<int>(items.size());
    switch (msg.wParam) {
      case VK_ESCAPE: Choose(s, -1); return true;
      case VK_RETURN: Choose(s, s.hot); return true;
      case VK_UP:
      case VK_DOWN: {
        // Adding n - 1 modulo n steps back by one without going negative: with 5 items, row 2 goes
        // to (2 + 4) % 5 = 1.
        int step = msg.wParam == VK_UP ? n - 1 : 1;
        // Without a highlight the start is chosen so that the first step lands on the last item
        // for Up and on item 0 for Down.
        int row = s.hot < 0 ? (msg.wParam == VK_UP ? 0 : n - 1) : s.hot;
        // At most n steps are tried, so a menu with nothing to choose cannot loop forever; SetHot
        // then rejects the row.
        for (int i = 0; i < n; ++i) {
          row = (row + step) % n;
          if (Chooseable(items[static_cast<size_t>(row)])) break;
        }
        SetHot(menu, s, row);
        return true;
      }
      default: return true;  // keys go to the menu while it is open
    }
  };
  SetPresentKind(menu, present::WindowKind::Menu, true);
  ShowWindow(menu, SW_SHOWNA);
  SetCapture(menu);
  // The owner stays enabled: clicks on it reach the menu through the
  // capture and close it.
  RunModalLoop(nullptr, [&] { return s.ended; }, keys);
  // The capture may have passed to another window by now, and that one must keep it.
  if (GetCapture() == menu) ReleaseCapture();
  DestroyWindow(menu);
  return s.chosen;
}

}  // namespace user
}  // namespace w32
