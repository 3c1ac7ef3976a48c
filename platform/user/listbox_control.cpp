// The built-in "ListBox" control: single selection, strings with a data
// word each, owner-drawn lines (WM_MEASUREITEM once, WM_DRAWITEM per line)
// and LBN_SELCHANGE when the user picks a line.
#include "user/window_class.h"

#include <w32/controls.h>

#include <algorithm>
#include <string>
#include <vector>

namespace w32 {
namespace user {

namespace {

// Runs a list box whose whole state is one heap object, created at WM_NCCREATE, kept in the
// window's extra data and freed at WM_NCDESTROY. Messages change the items, selection or line
// height and mostly invalidate the whole client area; the next WM_PAINT draws the lines from that
// state. Lines are stacked from the top without scrolling, so drawing, clicks and point queries
// all depend on index times line height. Owner-drawn measuring and drawing, and notifications, go
// to the parent by synchronous SendMessageW calls.
constexpr int kStateSlot = 0;
constexpr UINT kDefaultItemHeight = 16;

struct ListBoxState {
  struct Item {
    std::wstring text;
    ULONG_PTR data = 0;
  };
  std::vector<Item> items;
  // Either LB_ERR or the index of an existing item; inserting, deleting and resetting must each
  // keep it so.
  int selection = LB_ERR;
  // Widens the line rectangles when larger than the client width.
  int extent = 0;
  // Must stay above zero because mouse positions are divided by it; Measure and LB_SETITEMHEIGHT
  // both turn zero away.
  UINT itemHeight = kDefaultItemHeight;

  // The index is unsigned, so a -1 cast to WPARAM becomes a huge value and fails the same test.
  bool Has(WPARAM index) const { return index < items.size(); }
};

ListBoxState* StateOf(HWND hwnd) { return reinterpret_cast<ListBoxState*>(GetWindowLongPtrW(hwnd, kStateSlot)); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
bool OwnerDrawn(HWND hwnd) { return (StyleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }

// The structure starts with the current height, so a parent that leaves it alone keeps the default
// of 16.
void Measure(HWND hwnd, ListBoxState* state) {
  HWND parent = GetParent(hwnd);
  if (!parent || !OwnerDrawn(hwnd)) return;
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0, state->itemHeight, 0};
  SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (mis.itemHeight > 0) state->itemHeight = mis.itemHeight;
}

// With 16-pixel lines, index 3 spans 48 to 64 vertically.
RECT ItemRect(HWND hwnd, const ListBoxState& state, int index) {
  RECT client;
  GetClientRect(hwnd, &client);
  int top = index * static_cast<int>(state.itemHeight);
  return RECT{0, top, std::max<int>(client.right, state.extent), top + static_cast<int>(state.itemHeight)};
}

void Paint(HWND hwnd, ListBoxState* state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client = FillControlBackground(hwnd, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  HWND parent = GetParent(hwnd);
  for (size_t i = 0; i < state->items.size(); ++i) {
    RECT line = ItemRect(hwnd, *state, static_cast<int>(i));
    // Tops grow with the index, so no later line can be visible either.
    if (line.top >= client.bottom) break;
    bool selected = static_cast<int>(i) == state->selection;
    // The parent draws the complete line, highlight and text included. Without a parent an
    // owner-drawn list falls through to the plain drawing below.
    if (OwnerDrawn(hwnd) && parent) {
      DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i),
                         ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0u, hwnd, dc, line,
                         state->items[i].data};
      SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (selected) FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT text = line;
    text.left += 2;
    DrawTextW(dc, state->items[i].text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(hwnd, &ps);
}

LRESULT Insert(HWND hwnd, ListBoxState* state, int index, LPCWSTR text) {
  int count = static_cast<int>(state->items.size());
  // A negative index appends, which is how LB_ADDSTRING uses this function; one past the last item
  // is also accepted.
  if (index < 0) index = count;
  if (index > count) return LB_ERR;
  state->items.insert(state->items.begin() + index, ListBoxState::Item{text ? text : L"", 0});
  // Keeps the same item selected: with item 2 selected, an insert at 1 moves the selection to 3.
  // LB_ERR is negative, so no selection stays none.
  if (state->selection >= index) ++state->selection;
  InvalidateRect(hwnd, nullptr, TRUE);
  return index;
}

void UserPick(HWND hwnd, ListBoxState* state, LPARAM point) {
  int y = GET_Y_LPARAM(point);
  int index = y < 0 ? -1 : y / static_cast<int>(state->itemHeight);
  if (!state->Has(static_cast<WPARAM>(index))) return;  // below the last line: nothing picked
  // Stored before the parent is told, so its handler reads the new line with LB_GETCURSEL. Picking
  // the selected line again notifies again.
  state->selection = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  HWND parent = GetParent(hwnd);
  if (parent && (StyleOf(hwnd) & LBS_NOTIFY))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace

LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListBoxState* state = StateOf(hwnd);
  // Messages that arrive before the state exists or after it is freed get default handling.
  if (!state && message != WM_NCCREATE) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, kStateSlot, reinterpret_cast<LONG_PTR>(new ListBoxState));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CREATE:
      Measure(hwnd, state);
      return 0;
    case WM_NCDESTROY:
      // The slot is cleared before the delete, so a later message finds null and not a freed
      // object.
      SetWindowLongPtrW(hwnd, kStateSlot, 0);
      delete state;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case LB_ADDSTRING:
      return Insert(hwnd, state, -1, reinterpret_cast<LPCWSTR>(lParam));
    case LB_INSERTSTRING:
      return Insert(hwnd, state, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
    case LB_DELETESTRING:
      if (!state->Has(wParam)) return LB_ERR;
      state->items.erase(state->items.begin() + static_cast<long>(wParam));
      if (state->selection == static_cast<int>(wParam)) state->selection = LB_ERR;
      else if (state->selection > static_cast<int>(wParam)) --state->selection;
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(state->items.size());
    case LB_RESETCONTENT:
      state->items.clear();
      state->selection = LB_ERR;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(state->items.size());
    case LB_SETCURSEL:
      // An index out of range, -1 included, clears the selection. The parent is not notified,
      // unlike when the user picks a line.
      state->selection = state->Has(wParam) ? static_cast<int>(wParam) : LB_ERR;
      InvalidateRect(hwnd, nullptr, TRUE);
      return state->selection == LB_ERR && wParam != static_cast<WPARAM>(-1) ? LB_ERR : state->selection;
    case LB_GETCURSEL:
      return state->selection;
    case LB_GETTEXTLEN:
      return state->Has(wParam) ? static_cast<LRESULT>(state->items[wParam].text.size()) : LB_ERR;
    case LB_GETTEXT: {
      // The caller's buffer must hold the text and a closing zero, one more character than
      // LB_GETTEXTLEN reports.
      if (!state->Has(wParam) || !lParam) return LB_ERR;
      const std::wstring& text = state->items[wParam].text;
      std::copy(text.begin(), text.end(), reinterpret_cast<LPWSTR>(lParam));
      reinterpret_cast<LPWSTR>(lParam)[text.size()] = 0;
      return static_cast<LRESULT>(text.size());
    }
    case LB_GETITEMDATA:
      return state->Has(wParam) ? static_cast<LRESULT>(state->items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!state->Has(wParam)) return LB_ERR;
      state->items[wParam].data = static_cast<ULONG_PTR>(lParam);
      return 0;
    case LB_GETITEMRECT:
      if (!state->Has(wParam) || !lParam) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, *state, static_cast<int>(wParam));
      return 1;
    case LB_GETITEMHEIGHT:
      return state->itemHeight;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0) return LB_ERR;
      state->itemHeight = LOWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_SETHORIZONTALEXTENT:
      state->extent = static_cast<int>(wParam);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return state->extent;
    case LB_ITEMFROMPOINT: {
      int y = GET_Y_LPARAM(lParam);
      int index = y < 0 ? 0 : y / static_cast<int>(state->itemHeight);
      bool outside = !state->Has(static_cast<WPARAM>(index));
      // The low word is the nearest index and the high word tells whether the point lay past the
      // items. With 3 items of 16 pixels, y = 100 gives index 6, so the reply is 2 and 1; an empty
      // list gives 0 and 1.
      return MAKELRESULT(outside ? std::max<int>(0, static_cast<int>(state->items.size()) - 1) : index,
                         outside ? 1 : 0);
    }
    case WM_LBUTTONDOWN:
      UserPick(hwnd, state, lParam);
      return 0;
    // Leaves the selection alone, as the first press came as WM_LBUTTONDOWN and has already picked
    // the line.
    case WM_LBUTTONDBLCLK:
      if (HWND parent = GetParent(hwnd); parent && (StyleOf(hwnd) & LBS_NOTIFY))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(hwnd));
      return 0;
    case WM_PAINT:
      Paint(hwnd, state);
      return 0;
    // Claims the background is erased, because Paint fills it itself.
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace user
}  // namespace w32
