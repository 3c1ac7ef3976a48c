// The dialog's setup, its list control's clicks and the small operations
// that keep the type lists, captions and counter up to date.
#include "picture_dialog.h"

#include "file_helpers.h"
#include "module_state.h"
#include "scanner_log.h"

#include <w32/imaging.h>
#include <w32/shell.h>
#include <w32/user.h>

#include <algorithm>

#ifndef SS_TYPEMASK
// Sets up the dialog, routes its messages and keeps lists, captions and counter in step with the
// shared picture records. CListCtrlEx turns a mouse point into the clicked item kept in Clicks(),
// which the preview, the popup menu and the delete handler build on. OnCommand passes
// notifications to the binding, deletion and check box handlers, and those call back into the
// refresh methods here. The refresh methods talk to the controls, so OnInitDialog must have
// attached them first.
#define SS_TYPEMASK 0x0000001Fu
#endif

namespace velmora {
namespace {

const char kLogSource[] = "listctrlex";

// Left open on purpose: UpdateBindChecks appends the selected row's text and the closing bracket.
const wchar_t kMainCaption[] = L"自动绑定主材料(";
const wchar_t kSecondCaption[] = L"自动绑定附加材料(";

}  // namespace

// The function-local static gives the list control and the dialog one common instance, created on
// first use.
PictureClicks& Clicks() {
  static PictureClicks clicks;
  return clicks;
}

// Null means that no record has this id, and callers test for it. The pointer leads into the
// shared list, so look it up again after a DeleteItem.
PictureRecord* RecordById(int id) {
  for (auto& record : Pictures().pictures)
    if (record.id == id) return &record;
  return nullptr;
}

void ShowMessage(const std::wstring& text, HWND owner) { MessageBoxW(owner, text.c_str(), L"", MB_OK); }

// ---------------------------------------------------------------- list 208

void CListCtrlEx::SetItemColor(int item, COLORREF color) {
  colors_[item] = color;
  // RedrawItems just invalidates the row; the UpdateWindow call below paints it at once.
  RedrawItems(item, item);
  ::SetFocus(m_hWnd);
  UpdateWindow();
}

// Items without a colour of their own get 0, which is black.
COLORREF CListCtrlEx::ItemColor(int item) const {
  auto it = colors_.find(item);
  return it == colors_.end() ? 0 : it->second;
}

// The three mouse handlers call Default() themselves at their end, so the control still does its
// own selection work although 0 is returned here.
LRESULT CListCtrlEx::WindowProc(UINT message, WPARAM, LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(point); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(point); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(point); return 0;
    default: return Default();
  }
}

// Custom draw, reflected from the dialog: each caption in its item's colour.
// Reflected measure requests take the row height once one is set, and
// colour requests a white background.
BOOL CListCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_MEASUREITEM) {
    // Without a row height the request is reported as unhandled.
    if (rowHeight <= 0) return FALSE;
    reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->itemHeight = static_cast<UINT>(rowHeight);
    *result = TRUE;
    return TRUE;
  }
  // The colour messages have consecutive values, so one range test covers them all.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
    *result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    return TRUE;
  }
  if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != NM_CUSTOMDRAW) return FALSE;
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
  // The first stage must ask for per-item notifications, or no later call would come to set the
  // text colour. CDRF_NEWFONT then tells the control that the colour was changed.
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
  } else {
    draw->clrText = ItemColor(static_cast<int>(draw->nmcd.dwItemSpec));
    *result = CDRF_NEWFONT;
  }
  return TRUE;
}

// A miss leaves the previous click in place, so callers use Clicks() only after a true result.
bool CListCtrlEx::HitTest(POINT point) {
  int hit = HitTestIcon(point);
  if (hit < 0) return false;
  Clicks().clickedItem = hit;
  Clicks().clickedText = GetItemText(hit, 0);
  return true;
}

void CListCtrlEx::OnLButtonDown(POINT point) {
  VLOG("enter OnLButtonDown");
  if (HitTest(point)) {
    VLOG("theApp.m_globleRow1 is:[%d]", Clicks().clickedItem);
    if (PictureRecord* record = RecordById(Clicks().clickedItem)) {
      VLOG("theApp.m_globleRow2 is:[%d]", record->id);
      // Set before the repaint below, because UpdateWindow paints immediately.
      Clicks().m_loadPicName = record->path;
      if (record->path.empty())
        VLOG("theApp.m_loadPicName is empty");
      else
        VLOG("theApp.m_loadPicName is %s", ToAnsi(record->path).c_str());
      if (theApp.bShowpicFlag == 1) {
        ++owner_->repaints;
        owner_->Invalidate();
        owner_->UpdateWindow();
      }
    }
  }
  Default();  // selection and check box
}

void CListCtrlEx::OnRButtonDown(POINT point) {
  VLOG("enter OnRButtonDown");
  if (HitTest(point)) {
    PictureRecord* record = RecordById(Clicks().clickedItem);
    // A kept server picture gets no menu while editing is off.
    if (record && !(theApp.m_globleEditFlag == 0 && record->state == kServerKept)) {
      // Stored for OnDele, which runs later from the menu command and decides by this state.
      Clicks().clickedState = record->state;
      // The menu's command reaches the dialog's delete handler as
      // WM_COMMAND.
      HMENU menu = CreatePopupMenu();
      AppendMenuW(menu, MF_STRING, CMyVideo::kDeleteCommand, L"删除");
      // TrackPopupMenu wants screen coordinates, while the mouse message gives them relative to
      // the list.
      POINT screen = point;
      ClientToScreen(m_hWnd, &screen);
      TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner_->m_hWnd, nullptr);
      DestroyMenu(menu);
    }
  }
  VLOG("leave OnRButtonDown");
  Default();
}

void CListCtrlEx::OnLButtonDblClk(POINT point) {
  VLOG("enter OnLButtonDblClk");
  if (HitTest(point)) {
    if (PictureRecord* record = RecordById(Clicks().clickedItem)) {
      // The picture viewer and the desktop's opener alike: the file is
      // handed over as one argument, no command line is built from it.
      INT_PTR result = reinterpret_cast<INT_PTR>(
          ShellExecuteW(owner_->m_hWnd, L"open", record->path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
      // ShellExecuteW reports success with a value above 32; smaller values are error codes and go
      // into the message.
      if (result <= 32) {
        wchar_t text[128];
        swprintf(text, 128,
                 IsPictureFile(record->path) ? L"打开失败，error:[%d]\n"
                                             : L"打开失败，未找到对应软件，error:[%d]\n",
                 static_cast<int>(result));
        ShowMessage(text, owner_->m_hWnd);
      }
    }
  }
  Default();
}

// ---------------------------------------------------------------- setup

// ---------------------------------------------------------------- list 203/204

void CColorListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  // An empty list box that has the focus sends -1, and there is no row to draw then.
  if (item->itemID == static_cast<UINT>(-1)) return;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(item->hDC, TRANSPARENT);
  // The item data of a row is its text colour. Both type lists set it to 0, so rows are black
  // until selected.
  SetTextColor(item->hDC, selected ? RGB(255, 255, 255) : static_cast<COLORREF>(item->itemData));
  std::wstring text = GetText(static_cast<int>(item->itemID));
  RECT line = item->rcItem;
  line.left += 2;
  DrawTextW(item->hDC, text.c_str(), -1, &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void CColorListBox::MeasureItem(LPMEASUREITEMSTRUCT item) { item->itemHeight = 16; }

// ---------------------------------------------------------------- setup

CMyVideo::CMyVideo() : list208(this) { gpy.LoadAtStart(); }

// The window goes first, since its controls may still paint with the brush while it exists.
CMyVideo::~CMyVideo() {
  DestroyWindow();
  if (whiteBrush_) DeleteObject(whiteBrush_);
}

w32::DialogTemplate CMyVideo::Template() {
  // LBS_HASSTRINGS makes the owner-drawn lists store their text, which DrawItem and the binding
  // handlers read back.
  const DWORD list = LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL | WS_HSCROLL |
                     WS_BORDER | WS_TABSTOP | WS_VISIBLE;
  const DWORD box = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
  w32::DialogTemplate t;
  t.style = WS_CHILD | DS_CONTROL | WS_VISIBLE;
  t.cx = 480, t.cy = 300;
  // The ids must agree with those in OnInitDialog, OnCommand and OnCtlColor.
  t.items = {
      {L"Static", 207, L"", SS_BITMAP | SS_CENTERIMAGE | WS_VISIBLE, 0, 0, 110, 90},
      {L"ListBox", 203, L"", list, 0, 94, 110, 80},
      {L"ListBox", 204, L"", list, 0, 178, 110, 80},
      {L"Button", 205, L"自动绑定主材料()", box, 0, 262, 110, 12},
      {L"Button", 206, L"自动绑定附加材料()", box, 0, 276, 110, 12},
      {L"SysListView32", 208, L"", LVS_ICON | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
       114, 0, 366, 260},
      {L"Button", 210, L"全选", box, 114, 264, 50, 12},
      {L"Static", 209, L"材料总数：0     未绑定：0", SS_LEFT | WS_VISIBLE, 170, 266, 200, 10},
  };
  return t;
}

BOOL CMyVideo::Create(HWND parent) { return CDialogEx::Create(Template(), parent); }

BOOL CMyVideo::OnInitDialog() {
  list203.SubclassDlgItem(203, this);
  list204.SubclassDlgItem(204, this);
  check205.SubclassDlgItem(205, this);
  check206.SubclassDlgItem(206, this);
  preview207.SubclassDlgItem(207, this);
  list208.SubclassDlgItem(208, this);
  counter209.SubclassDlgItem(209, this);
  check210.SubclassDlgItem(210, this);
  // The existing extended styles are read first, so adding the check boxes does not switch others
  // off.
  list208.SetExtendedStyle(list208.GetExtendedStyle() | LVS_EX_CHECKBOXES);
  images.Create(kThumbWidth, kThumbHeight, ILC_COLOR32 | ILC_MASK, 0, 0);
  list208.SetImageList(&images);
  // The type bits of a static control hold one value rather than separate flags, so the old type
  // is masked out before SS_BITMAP goes in.
  preview207.ModifyStyle(SS_TYPEMASK, SS_BITMAP | SS_CENTERIMAGE);
  return TRUE;
}

BOOL CMyVideo::OnCommand(WPARAM wParam, LPARAM) {
  // The high word tells which event occurred. For the listed controls other events are swallowed
  // with TRUE, and the menu command needs no such test.
  WORD code = HIWORD(wParam);
  switch (LOWORD(wParam)) {
    case 205: if (code == BN_CLICKED) OnBnClickedCheck1(); return TRUE;
    case 206: if (code == BN_CLICKED) OnBnClickedCheck2(); return TRUE;
    case 210: if (code == BN_CLICKED) OnBnClickedSelectAll(); return TRUE;
    case 203: if (code == LBN_SELCHANGE) OnLbnSelchangeList1(); return TRUE;
    case 204: if (code == LBN_SELCHANGE) OnLbnSelchangeList2(); return TRUE;
    case kDeleteCommand: OnDele(); return TRUE;
    default: return FALSE;
  }
}

HBRUSH CMyVideo::OnCtlColor(HDC, HWND control, UINT) {
  switch (::GetDlgCtrlID(control)) {
    case 205: case 206: case 207: case 209: case 210:
      // Created on the first request and then reused; the destructor frees it.
      if (!whiteBrush_) whiteBrush_ = CreateSolidBrush(0xFFFFFF);
      return whiteBrush_;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- lists

void CMyVideo::SetTypeList(const std::vector<std::wstring>& types) {
  // An empty list leaves the earlier types and their selection as they are.
  if (!types.empty()) {
    typeNames.clear();
    list203.ResetContent();
    for (size_t i = 0; i < types.size(); ++i) {
      typeNames.push_back(types[i]);
      // Rows carry a running number such as "2." for display, whereas typeNames keeps the bare
      // names that tags are compared with.
      list203.InsertString(static_cast<int>(i), std::to_wstring(i + 1) + L"." + types[i]);
      list203.SetItemData(static_cast<int>(i), 0);
    }
    list203.SetCurSel(0);
  }
  UpdateBindChecks();
}

void CMyVideo::UpdateBindChecks() {
  int first = list203.GetCurSel();
  // With no type selected, just the first caption is reset and the second keeps its text.
  if (first < 0) {
    check205.SetWindowText(L"自动绑定主材料()");
    return;
  }
  check205.SetWindowText(kMainCaption + list203.GetText(first) + L")");
  int second = list204.GetCurSel();
  check206.SetWindowText(second < 0 ? std::wstring(L"自动绑定附加材料()")
                                    : kSecondCaption + list204.GetText(second) + L")");
}

void CMyVideo::UpdateCounter() {
  const auto& pictures = Pictures().pictures;
  // An empty tag is what counts as unbound here; kind is not looked at.
  long unbound = std::count_if(pictures.begin(), pictures.end(),
                               [](const PictureRecord& r) { return r.typeTag.empty(); });
  wchar_t text[96];
  swprintf(text, 96, L"材料总数：%d张   未绑定：%d张", static_cast<int>(pictures.size()),
           static_cast<int>(unbound));
  counter209.SetWindowText(text);
}

// Sorts entries by the order of typeNames and keeps their order within a type: with types A and B,
// the entries B1, A1, B2 become A1, B1, B2. Entries of a type that is not in typeNames are
// dropped.
void CMyVideo::OrderMainEntries() {
  std::vector<std::wstring> ordered;
  for (const auto& name : typeNames)
    for (const auto& entry : mainEntries)
      if (ParseTag(entry).type == name) ordered.push_back(entry);
  mainEntries = std::move(ordered);
}

void CMyVideo::RebuildSecondTypeList(bool keepSelection) {
  OrderMainEntries();
  list204.ResetContent();
  if (Pictures().pictures.empty()) return;
  for (size_t i = 0; i < mainEntries.size(); ++i) {
    ParsedTag slot = ParseTag(mainEntries[i]);
    // The row shows the highest secondary number of the slot. Slot 2 of A with three secondary
    // pictures reads "1.A[2_3]" in the first row, and "1.A[2_0]" with none.
    int m = 0;
    for (const auto& record : Pictures().pictures)
      if (IsSecondaryOfSlot(record.typeTag, slot.type, slot.main))
        m = std::max(m, record.subIndex);
    std::wstring key = slot.type + L"[" + std::to_wstring(slot.main) + L"_";
    list204.InsertString(static_cast<int>(i),
                         std::to_wstring(i + 1) + L"." + key + std::to_wstring(m) + L"]");
    list204.SetItemData(static_cast<int>(i), 0);
  }
  // ResetContent has lost the selection, so the row saved by the binding handlers is put back, or
  // else the first row is chosen.
  list204.SetCurSel(keepSelection ? secondTypeSelection : 0);
}

void CMyVideo::CountCheckedPictures(int* count) {
  int checked = 0;
  for (int i = 0; i < list208.GetItemCount(); ++i)
    if (list208.GetCheck(i)) {
      // With several checks the last row wins; with none, checkedId keeps its earlier value.
      theApp.checkedId = i;
      ++checked;
    }
  *count = checked;
}

namespace {

// The two auto-bind modes exclude each other: a box checked while the other
// mode is on is unchecked again with a message.
void AutoBindClicked(w32::ui::CButton* box, int otherMode, int* mode) {
  if (otherMode) {
    // An automatic check box has already switched by the time the click arrives, so it must be set
    // back by hand. The mode itself stays unchanged.
    box->SetCheck(BST_UNCHECKED);
    MessageBoxW(::GetParent(box->m_hWnd), L"主材料和附加材料不能同时选择！", L"提示", MB_OK);
    return;
  }
  *mode = box->GetCheck() == BST_CHECKED ? 1 : 0;
}

}  // namespace

void CMyVideo::OnBnClickedCheck1() { AutoBindClicked(&check205, autoBindSecondary, &autoBindMain); }
void CMyVideo::OnBnClickedCheck2() { AutoBindClicked(&check206, autoBindMain, &autoBindSecondary); }

// Also the first row of new pictures: rows below this number are server pictures, and the locking
// tests depend on that order.
size_t CMyVideo::ServerCount() const { return theApp.downloadItems.size(); }

void CMyVideo::OnBnClickedSelectAll() {
  bool on = check210.GetCheck() == BST_CHECKED;
  selectAllState = on ? 1 : 0;
  // Server rows are checked only while editing is on. Switching the box off unchecks every row.
  for (int i = 0; i < list208.GetItemCount(); ++i)
    list208.SetCheck(i, on && (static_cast<size_t>(i) >= ServerCount() || theApp.m_globleEditFlag));
}

void CMyVideo::CommonEnding() {
  for (int i = 0; i < list208.GetItemCount(); ++i) list208.SetCheck(i, FALSE);
  UpdateCounter();
  if (check210.GetCheck() == BST_CHECKED) {
    check210.SetCheck(BST_UNCHECKED);
    selectAllState = 0;
  }
  UpdateBindChecks();
  // Ends the drawing pause of the binding loops. Changes made during the pause were not painted,
  // hence the Invalidate after it.
  list208.SetRedraw(true);
  list208.Invalidate();
}

bool CMyVideo::DrawChosenPicture(HDC dc, int width, int height, const std::wstring& path) {
  if (path.empty()) return false;
  w32::Image picture;
  if (FAILED(picture.Load(path.c_str())) || picture.GetWidth() <= 0 || picture.GetHeight() <= 0)
    return false;  // the picture does not load: nothing to scale
  // The smaller ratio keeps the whole picture visible. A 400 by 400 picture in a 200 by 100 area
  // gives 0.5 and 0.25, so it becomes 100 by 100 and starts at x = 50, y = 0.
  double scale = std::min(static_cast<double>(width) / picture.GetWidth(),
                          static_cast<double>(height) / picture.GetHeight());
  int dw = static_cast<int>(picture.GetWidth() * scale);
  int dh = static_cast<int>(picture.GetHeight() * scale);
  int x = dw < width ? (width - dw) / 2 : 0;
  int y = dh < height ? (height - dh) / 2 : 0;
  // The drawn size is 10 less each way than the computed one, 90 by 90 in that example, while the
  // position is not adjusted for it.
  picture.Draw(dc, x, y, dw - 10, dh - 10);
  return true;
}

}  // namespace velmora
