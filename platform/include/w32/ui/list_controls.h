// MFC-shaped wrappers of the headless layer's controls: check boxes,
// statics, list boxes with item data, image lists and the icon-mode list
// view. Each control is a real child window (see <w32/controls.h>); the
// wrappers send it messages, and the user's clicks come to the dialog as
// WM_COMMAND and WM_NOTIFY.
#pragma once

#include <w32/controls.h>
#include <w32/imaging.h>
#include <w32/types.h>
#include <w32/ui/wnd.h>

#include <string>

namespace w32 {
namespace ui {

// A check box or push button ("Button").
class W32API CButton : public CWnd {
 public:
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, HWND parent, UINT id) {
    return CreateControl(L"Button", style, rect, parent, id, text);
  }
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
};

// A static text or picture ("Static").
class W32API CStatic : public CWnd {
 public:
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, HWND parent, UINT id) {
    return CreateControl(L"Static", style, rect, parent, id, text);
  }
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
};

// A list box with strings and a data word per item ("ListBox"). An
// owner-drawn list box draws its lines in DrawItem and sizes them in
// MeasureItem; both come reflected from the parent dialog.
class W32API CListBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
    return CreateControl(L"ListBox", style, rect, parent, id);
  }
  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  // LB_ERR for an index past the end; -1 appends.
  int InsertString(int index, const std::wstring& text) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.c_str())));
  }
  int AddString(const std::wstring& text) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
  int GetText(int index, std::wstring* out) const;
  std::wstring GetText(int index) const;
  DWORD_PTR GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
  }
  int SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
  }
  int GetItemRect(int index, LPRECT rect) const {
    return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }
  void SetHorizontalExtent(int extent) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent)); }
  int GetHorizontalExtent() const { return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT)); }

  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// An image list of fixed-size 32-bit pictures with mask.
class W32API CImageList {
 public:
  CImageList() = default;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  ~CImageList() { DeleteImageList(); }

  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  BOOL DeleteImageList();
  int Width() const;
  int Height() const;
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // Grows or shrinks the list; new images are white.
  BOOL SetImageCount(int count) {
    return count >= 0 && ImageList_SetImageCount(m_hImageList, static_cast<UINT>(count));
  }
  // Copies `picture` (drawn over white, fitted to the image size when it
  // differs). Add returns the new index, -1 on failure.
  int Add(const Image& picture) { return ImageListAdd(m_hImageList, picture); }
  BOOL Replace(int index, const Image& picture) { return ImageListReplace(m_hImageList, index, picture); }
  BOOL RemoveAll() { return ImageList_Remove(m_hImageList, -1); }
  const Image* GetImage(int index) const { return ImageListPicture(m_hImageList, index); }
};

// The list view in icon mode ("SysListView32") with check boxes.
class W32API CListCtrl : public CWnd {
 public:
  // The check box sits in the top left corner of an item's icon.
  static constexpr int kCheckBoxSize = 13;

  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
    return CreateControl(WC_LISTVIEWW, style, rect, parent, id);
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  void SetExtendedStyle(DWORD style) { SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)); }
  CImageList* SetImageList(CImageList* images, int which = LVSIL_NORMAL);
  CImageList* GetImageList(int = LVSIL_NORMAL) const { return images_; }

  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  // Inserts before `index` (clamped to the end); returns the index.
  int InsertItem(int index, const std::wstring& text, int image);
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  std::wstring GetItemText(int index, int column = 0) const;
  BOOL SetItemText(int index, int column, const std::wstring& text);
  BOOL GetCheck(int index) const;
  BOOL SetCheck(int index, BOOL check = TRUE);
  UINT GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), static_cast<LPARAM>(mask)));
  }
  BOOL SetItemState(int index, UINT state, UINT mask);
  BOOL IsSelected(int index) const { return GetItemState(index, LVIS_SELECTED) != 0; }
  void SetSelected(int index, bool selected) {
    SetItemState(index, selected ? LVIS_SELECTED : 0u, LVIS_SELECTED);
  }
  BOOL GetItemRect(int index, RECT* rect, UINT code) const;
  int HitTest(LVHITTESTINFO* info) const {
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  // The item whose icon rectangle holds the point, -1 for none.
  int HitTestIcon(POINT point) const;
  // The check box of an item.
  BOOL GetCheckRect(int index, RECT* rect) const;
  BOOL RedrawItems(int first, int last) {
    return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), static_cast<LPARAM>(last)));
  }

 private:
  CImageList* images_ = nullptr;
};

}  // namespace ui
}  // namespace w32
