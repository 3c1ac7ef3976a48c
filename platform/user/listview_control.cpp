// The built-in "SysListView32" control in icon mode: items flow left to
// right in cells of the image size plus a caption line, with check boxes
// (LVS_EX_CHECKBOXES) at the top left of each icon. It tells its parent of
// clicks (NM_CLICK, NM_RCLICK, NM_DBLCLK), of state changes
// (LVN_ITEMCHANGED) and asks it for caption colours (NM_CUSTOMDRAW).
#include "user/window_class.h"

#include <w32/controls.h>

#include <algorithm>
#include <string>
#include <vector>

namespace w32 {
namespace user {

namespace {

// Keeps an item list in one heap object tied to the window from WM_NCCREATE to WM_NCDESTROY, and
// lays it out afresh from the client width each time a rectangle is needed. Painting, hit testing
// and rectangle queries share ItemRect, so they agree on where an item is. State changes made by
// clicks or messages pass through SetState, which repaints and tells the parent. Notifications are
// synchronous, so the parent's handler runs in the middle of the calling function and its answers
// are read from the same structure.
constexpr int kStateSlot = 0;
constexpr int kCellGap = 8;
constexpr int kLabelHeight = 16;
constexpr int kCheckBoxSize = 13;

struct ListViewState {
  struct Item {
    std::wstring text;
    int image = 0;
    // Holds the selected and focused bits together with the state image index, where 1 is an
    // unchecked box and 2 a checked one.
    UINT state = 0;
    LPARAM param = 0;
  };
  std::vector<Item> items;
  // Borrowed: replacing it or destroying the window does not destroy the image list.
  HIMAGELIST images = nullptr;
  DWORD exStyle = 0;
  bool redraw = true;
  // Set when this control itself removed WS_VISIBLE, so turning redraw on does not show a window
  // that was hidden for another reason.
  bool hiddenForRedraw = false;

  bool Has(WPARAM index) const { return index < items.size(); }
};

ListViewState* StateOf(HWND hwnd) { return reinterpret_cast<ListViewState*>(GetWindowLongPtrW(hwnd, kStateSlot)); }

SIZE IconSize(const ListViewState& s) {
  // Stands in while no image list is set, so the layout works without pictures.
  int cx = 32, cy = 32;
  if (s.images) ImageList_GetIconSize(s.images, &cx, &cy);
  return SIZE{cx, cy};
}

RECT ItemRect(HWND hwnd, const ListViewState& s, int index, int code) {
  RECT client;
  GetClientRect(hwnd, &client);
  SIZE icon = IconSize(s);
  int cellW = icon.cx + kCellGap, cellH = icon.cy + kLabelHeight + kCellGap;
  // At least one column, even in a client area narrower than a cell, because the index is divided
  // by this count.
  int columns = std::max<int>(1, client.right / cellW);
  // With 32-pixel icons cells are 40 by 56. A client 200 wide has 5 columns, so index 7 is in
  // column 2 of row 1, at left 84 and top 60.
  int left = (index % columns) * cellW + kCellGap / 2, top = (index / columns) * cellH + kCellGap / 2;
  switch (code) {
    case LVIR_ICON: return RECT{left, top, left + icon.cx, top + icon.cy};
    case LVIR_LABEL: return RECT{left, top + icon.cy, left + icon.cx, top + icon.cy + kLabelHeight};
    // Codes other than icon and label get the icon and caption together.
    default: return RECT{left, top, left + icon.cx, top + icon.cy + kLabelHeight};
  }
}

// Shares the icon's top left corner, so a click on the box is also a click on the icon, and
// HitTest has to tell them apart.
RECT CheckRect(HWND hwnd, const ListViewState& s, int index) {
  RECT icon = ItemRect(hwnd, s, index, LVIR_ICON);
  return RECT{icon.left, icon.top, icon.left + kCheckBoxSize, icon.top + kCheckBoxSize};
}

// Does nothing while redraw is off, so a batch of changes asks for no repaint.
void Invalidate(HWND hwnd, const ListViewState& s) {
  if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

// The header must point to a structure that begins with an NMHDR, as each notification structure
// used here does. It can live on the caller's stack because SendMessageW returns after the parent
// has handled it. Without a parent the answer is 0, which callers take as default handling.
LRESULT Notify(HWND hwnd, void* header, UINT code) {
  auto* nm = static_cast<NMHDR*>(header);
  nm->hwndFrom = hwnd;
  nm->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm->code = code;
  HWND parent = GetParent(hwnd);
  return parent ? SendMessageW(parent, WM_NOTIFY, nm->idFrom, reinterpret_cast<LPARAM>(nm)) : 0;
}

// Sets an item's state bits under `mask` and tells the parent when they
// change.
void SetState(HWND hwnd, ListViewState* s, int index, UINT state, UINT mask) {
  ListViewState::Item& item = s->items[index];
  UINT old = item.state;
  // Bits outside the mask survive: an item at 0x1003, unchecked, selected and focused, set to
  // 0x2000 under mask 0xF000 becomes 0x2003.
  item.state = (old & ~mask) | (state & mask);
  // Setting what is already set neither repaints nor notifies.
  if (item.state == old) return;
  Invalidate(hwnd, *s);
  // Everything the parent needs is copied out of the item first, and the item is not used after
  // the notification.
  NMLISTVIEW nm{};
  nm.iItem = index;
  nm.uNewState = item.state;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = item.param;
  Notify(hwnd, &nm, LVN_ITEMCHANGED);
}

void SetStateAll(HWND hwnd, ListViewState* s, WPARAM index, UINT state, UINT mask) {
  // An index of -1 addresses all items, each with its own notification; another index out of range
  // does nothing.
  if (index == static_cast<WPARAM>(-1)) {
    for (size_t i = 0; i < s->items.size() && StateOf(hwnd) == s; ++i)
      SetState(hwnd, s, static_cast<int>(i), state, mask);
  } else if (s->Has(index)) {
    SetState(hwnd, s, static_cast<int>(index), state, mask);
  }
}

// Tests icon rectangles, not captions, so a click on a caption counts as empty space and gives -1
// with LVHT_NOWHERE. The flags pointer may be null.
int HitTest(HWND hwnd, const ListViewState& s, POINT point, UINT* flags) {
  for (size_t i = 0; i < s.items.size(); ++i) {
    RECT icon = ItemRect(hwnd, s, static_cast<int>(i), LVIR_ICON);
    if (!PtInRect(&icon, point)) continue;
    RECT box = CheckRect(hwnd, s, static_cast<int>(i));
    // The box counts just while the check box style is on; otherwise that corner is part of the
    // icon.
    if (flags)
      *flags = (s.exStyle & LVS_EX_CHECKBOXES) && PtInRect(&box, point) ? LVHT_ONITEMSTATEICON
                                                                        : LVHT_ONITEMICON;
    return static_cast<int>(i);
  }
  if (flags) *flags = LVHT_NOWHERE;
  return -1;
}

// The item is -1 for a click on empty space, and the point stays in client coordinates.
void NotifyClick(HWND hwnd, UINT code, int item, LPARAM point) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.ptAction = POINT{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  Notify(hwnd, &nm, code);
}

void LeftButtonDown(HWND hwnd, ListViewState* s, LPARAM lParam) {
  UINT flags = 0;
  int hit = HitTest(hwnd, *s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
  // The other items lose selection and focus before the hit one gains them, so the parent hears of
  // the losses first. A click on empty space, with hit at -1, clears all. The mask leaves out the
  // state image, so check marks stay.
  for (size_t i = 0; i < s->items.size(); ++i)
    if (static_cast<int>(i) != hit) SetState(hwnd, s, static_cast<int>(i), 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (hit >= 0) {
    SetState(hwnd, s, hit, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (flags == LVHT_ONITEMSTATEICON) {
      // State image 2 goes back to 1; anything else becomes 2, so a click on the box flips it.
      bool checked = (s->items[hit].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
      SetState(hwnd, s, hit, INDEXTOSTATEIMAGEMASK(checked ? 1 : 2), LVIS_STATEIMAGEMASK);
    }
  }
  // Sent last, so the parent's click handler sees the new selection and check marks, and sent for
  // empty space as well.
  NotifyClick(hwnd, NM_CLICK, hit, lParam);
}

void DrawCheckBox(HDC dc, const RECT& box, bool checked) {
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (checked) {
    // Inset by 3 on each side, which leaves a 7-pixel square in the 13-pixel box.
    RECT tick{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
    FillRect(dc, &tick, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

void Paint(HWND hwnd, ListViewState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  // The answer to this first stage decides whether the parent is asked again for each item.
  // Without CDRF_NOTIFYITEMDRAW the captions stay black.
  LRESULT wants = Notify(hwnd, &cd, NM_CUSTOMDRAW);
  for (size_t i = 0; i < s->items.size(); ++i) {
    const auto& item = s->items[i];
    int index = static_cast<int>(i);
    RECT icon = ItemRect(hwnd, *s, index, LVIR_ICON), label = ItemRect(hwnd, *s, index, LVIR_LABEL);
    // Row tops do not decrease with the index, so the first icon below the client area ends the
    // loop.
    if (icon.top >= client.bottom) break;
    COLORREF color = RGB(0, 0, 0);
    if (wants & CDRF_NOTIFYITEMDRAW) {
      NMLVCUSTOMDRAW item_cd{};
      item_cd.nmcd.hdc = dc;
      item_cd.nmcd.rc = ItemRect(hwnd, *s, index, LVIR_BOUNDS);
      item_cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      item_cd.nmcd.dwItemSpec = i;
      item_cd.nmcd.uItemState = item.state;
      item_cd.nmcd.lItemlParam = item.param;
      item_cd.clrText = color;
      item_cd.clrTextBk = RGB(255, 255, 255);
      // CDRF_SKIPDEFAULT leaves out the picture, check box and caption of this item.
      if (Notify(hwnd, &item_cd, NM_CUSTOMDRAW) & CDRF_SKIPDEFAULT) continue;
      // The text colour is the one answer taken back. The background colour is not read, and
      // captions are drawn transparently.
      color = item_cd.clrText;
    }
    // An item without a picture still gets its check box and caption.
    if (const Image* picture = ImageListPicture(s->images, item.image)) picture->BitBlt(dc, icon.left, icon.top);
    if (s->exStyle & LVS_EX_CHECKBOXES)
      DrawCheckBox(dc, CheckRect(hwnd, *s, index),
                   (item.state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2));
    SetTextColor(dc, color);
    DrawTextW(dc, item.text.c_str(), -1, &label, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  EndPaint(hwnd, &ps);
}

LRESULT GetItem(const ListViewState& s, LVITEMW* item) {
  if (!item || !s.Has(static_cast<WPARAM>(item->iItem))) return FALSE;
  const auto& it = s.items[item->iItem];
  if (item->mask & LVIF_TEXT && item->pszText && item->cchTextMax > 0) {
    // Leaves room for the closing zero: a cchTextMax of 5 turns "Documents" into "Docu". Text goes
    // into the caller's buffer, and a null or empty buffer skips it.
    size_t n = std::min(it.text.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy(it.text.begin(), it.text.begin() + static_cast<long>(n), item->pszText);
    item->pszText[n] = 0;
  }
  if (item->mask & LVIF_IMAGE) item->iImage = it.image;
  if (item->mask & LVIF_PARAM) item->lParam = it.param;
  // The caller gets back just the bits named in its stateMask.
  if (item->mask & LVIF_STATE) item->state = it.state & item->stateMask;
  return TRUE;
}

LRESULT SetItem(HWND hwnd, ListViewState* s, const LVITEMW* item) {
  if (!item || !s->Has(static_cast<WPARAM>(item->iItem))) return FALSE;
  auto& it = s->items[item->iItem];
  // A null text pointer stores an empty caption.
  if (item->mask & LVIF_TEXT) it.text = item->pszText ? item->pszText : L"";
  if (item->mask & LVIF_IMAGE) it.image = item->iImage;
  if (item->mask & LVIF_PARAM) it.param = item->lParam;
  Invalidate(hwnd, *s);
  // State goes last, because SetState notifies the parent, who then finds the new text, image and
  // param in place.
  if (item->mask & LVIF_STATE) SetState(hwnd, s, item->iItem, item->state, item->stateMask);
  return TRUE;
}

LRESULT InsertItem(HWND hwnd, ListViewState* s, const LVITEMW* item) {
  if (!item) return -1;
  // An index beyond the end appends and a negative one inserts at the front: 1000 in a list of 3
  // gives 3. The reply is the index really used.
  int index = std::clamp(item->iItem, 0, static_cast<int>(s->items.size()));
  ListViewState::Item it;
  if (item->mask & LVIF_TEXT) it.text = item->pszText ? item->pszText : L"";
  if (item->mask & LVIF_IMAGE) it.image = item->iImage;
  if (item->mask & LVIF_PARAM) it.param = item->lParam;
  if (item->mask & LVIF_STATE) it.state = item->state & item->stateMask;
  // With check boxes on, an item needs a state image, so one that brings none starts unchecked.
  // Inserting sends no LVN_ITEMCHANGED.
  if ((s->exStyle & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  s->items.insert(s->items.begin() + index, it);
  Invalidate(hwnd, *s);
  return index;
}

}  // namespace

LRESULT ListViewWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = StateOf(hwnd);
  if (!s && message != WM_NCCREATE) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, kStateSlot, reinterpret_cast<LONG_PTR>(new ListViewState));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
      // Cleared before the delete, so later messages find null and take the default path above.
      SetWindowLongPtrW(hwnd, kStateSlot, 0);
      delete s;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case LVM_SETIMAGELIST: {
      // The previous handle goes back to the caller, who can then dispose of it.
      HIMAGELIST old = s->images;
      s->images = reinterpret_cast<HIMAGELIST>(lParam);
      Invalidate(hwnd, *s);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(s->images);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A zero wParam means all style bits are replaced; otherwise bits outside the mask keep
      // their value.
      DWORD old = s->exStyle, mask = wParam ? static_cast<DWORD>(wParam) : ~0u;
      s->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (auto& item : s->items) item.state |= INDEXTOSTATEIMAGEMASK(1);
      Invalidate(hwnd, *s);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->exStyle;
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->items.size());
    case LVM_INSERTITEMW:
      return InsertItem(hwnd, s, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM:
      // Later items move down by one index, and the parent is not told.
      if (!s->Has(wParam)) return FALSE;
      s->items.erase(s->items.begin() + static_cast<long>(wParam));
      Invalidate(hwnd, *s);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s->items.clear();
      Invalidate(hwnd, *s);
      return TRUE;
    case LVM_GETITEMW:
      return GetItem(*s, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW:
      return SetItem(hwnd, s, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || !item->pszText || item->cchTextMax <= 0) return 0;
      // Emptied first, so an index out of range leaves the caller with an empty string and a
      // length of 0.
      item->pszText[0] = 0;
      if (!s->Has(wParam)) return 0;
      // Works on a copy so the caller's index and mask stay unchanged; the copy still points at
      // the caller's buffer, which GetItem fills.
      LVITEMW get = *item;
      get.iItem = static_cast<int>(wParam);
      get.mask = LVIF_TEXT;
      GetItem(*s, &get);
      return static_cast<LRESULT>(std::wcslen(item->pszText));
    }
    case LVM_SETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || !s->Has(wParam)) return FALSE;
      s->items[wParam].text = item->pszText ? item->pszText : L"";
      Invalidate(hwnd, *s);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item) return FALSE;
      // -1 has to pass this range check because SetStateAll reads it as every item.
      if (wParam != static_cast<WPARAM>(-1) && !s->Has(wParam)) return FALSE;
      SetStateAll(hwnd, s, wParam, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return s->Has(wParam) ? static_cast<LRESULT>(s->items[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM: {
      int start = static_cast<int>(wParam);
      // The search starts after the given item, so -1 begins at item 0 and passing each result
      // back in walks the list. Without LVNI_SELECTED the next item matches whatever its state.
      for (int i = std::max(0, start + 1); i < static_cast<int>(s->items.size()); ++i)
        if (!(lParam & LVNI_SELECTED) || (s->items[i].state & LVIS_SELECTED)) return i;
      return -1;
    }
    // The rectangle is input as well as output: its left field brings the LVIR_ code and is then
    // overwritten by the result.
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || !s->Has(wParam)) return FALSE;
      *rect = ItemRect(hwnd, *s, static_cast<int>(wParam), rect->left);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->iItem = HitTest(hwnd, *s, info->pt, &info->flags);
      info->iSubItem = 0;
      return info->iItem;
    }
    // The range in the parameters is not used; the whole client area is invalidated.
    case LVM_REDRAWITEMS:
      Invalidate(hwnd, *s);
      return TRUE;
    case WM_SETREDRAW: {
      // As on Windows, redraw off hides the window without telling it, so
      // no invalidation sticks until redraw is on again.
      s->redraw = wParam != 0;
      LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
      if (!s->redraw && (style & WS_VISIBLE)) {
        // Drops a repaint that is already pending, before the window is hidden.
        ValidateRect(hwnd, nullptr);
        s->hiddenForRedraw = true;
        SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
      } else if (s->redraw && s->hiddenForRedraw) {
        // Gives back the style bit taken above. This branch asks for no repaint, so a caller that
        // changed items invalidates the window afterwards.
        s->hiddenForRedraw = false;
        SetWindowLongPtrW(hwnd, GWL_STYLE, style | WS_VISIBLE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      LeftButtonDown(hwnd, s, lParam);
      return 0;
    case WM_RBUTTONDOWN: {
      // A right click reports the item under the pointer and leaves selection and check marks
      // alone.
      int hit = HitTest(hwnd, *s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr);
      NotifyClick(hwnd, NM_RCLICK, hit, lParam);
      return 0;
    }
    // Just reports: the first press has already selected the item, and the second does not flip a
    // check box again.
    case WM_LBUTTONDBLCLK: {
      int hit = HitTest(hwnd, *s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr);
      NotifyClick(hwnd, NM_DBLCLK, hit, lParam);
      return 0;
    }
    case WM_PAINT:
      if (!s->redraw) {
        // The area must be marked valid even though nothing is drawn, or the system would keep
        // sending WM_PAINT.
        ValidateRect(hwnd, nullptr);
        return 0;
      }
      Paint(hwnd, s);
      return 0;
    // Paint fills the whole client area with white, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace user
}  // namespace w32
