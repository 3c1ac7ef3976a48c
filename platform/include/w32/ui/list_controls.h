// MFC-shaped dialog controls of the headless layer: check boxes, statics,
// list boxes with item data, image lists and the icon-mode list view.
//
// The controls keep their state in memory and draw into their own surface
// (a 24-bit picture), so tests read back what a dialog shows: thumbnails,
// captions and text colours. Layout follows the icon view: items flow left
// to right in cells of the image size plus a caption line.
#pragma once

#include <w32/imaging.h>
#include <w32/types.h>
#include <w32/user.h>  // the A/W names of window text apply here too

#include <functional>
#include <string>
#include <vector>

namespace w32 {
namespace ui {

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#ifndef LB_ERR
#define LB_ERR (-1)
#endif
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVS_EX_CHECKBOXES 0x00000004
#define ILC_MASK 0x0001
#define ILC_COLOR32 0x0020

// A check box (BS_AUTOCHECKBOX): a click toggles the check and calls the
// click handler (BN_CLICKED) while the box is enabled.
class W32API CButton {
 public:
  int GetCheck() const { return check_; }
  void SetCheck(int check) { check_ = check; }
  std::wstring GetWindowText() const { return text_; }
  void SetWindowText(const std::wstring& text) { text_ = text; }
  void EnableWindow(bool enable) { enabled_ = enable; }
  bool IsWindowEnabled() const { return enabled_; }
  // An injected click; false when the box is disabled.
  bool Click();
  std::function<void()> onClicked;

 private:
  int check_ = BST_UNCHECKED;
  std::wstring text_;
  bool enabled_ = true;
};

// A static text or picture (SS_BITMAP | SS_CENTERIMAGE shows its picture
// centred on a white background).
class W32API CStatic {
 public:
  std::wstring GetWindowText() const { return text_; }
  void SetWindowText(const std::wstring& text) { text_ = text; }
  DWORD GetStyle() const { return style_; }
  void ModifyStyle(DWORD remove, DWORD add) { style_ = (style_ & ~remove) | add; }
  void SetSize(int width, int height) { width_ = width, height_ = height; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::wstring text_;
  DWORD style_ = 0;
  int width_ = 0, height_ = 0;
};

// A list box with strings and a data word per item. Selection changes made
// by the user (SelectByUser) call the LBN_SELCHANGE handler.
class W32API CListBox {
 public:
  int GetCount() const { return static_cast<int>(items_.size()); }
  // LB_ERR for an index past the end.
  int InsertString(int index, const std::wstring& text);
  int AddString(const std::wstring& text) { return InsertString(-1, text); }
  void ResetContent();
  int GetCurSel() const { return selection_; }
  int SetCurSel(int index);
  int GetText(int index, std::wstring* out) const;
  std::wstring GetText(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  void SetHorizontalExtent(int extent) { extent_ = extent; }
  int GetHorizontalExtent() const { return extent_; }
  // An injected selection by the user.
  void SelectByUser(int index);
  std::function<void()> onSelChange;

 private:
  struct Item {
    std::wstring text;
    DWORD_PTR data = 0;
  };
  std::vector<Item> items_;
  int selection_ = LB_ERR;
  int extent_ = 0;
};

// An image list of fixed-size 32-bit pictures with mask.
class W32API CImageList {
 public:
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  int Width() const { return cx_; }
  int Height() const { return cy_; }
  int GetImageCount() const { return static_cast<int>(images_.size()); }
  // Grows or shrinks the list; new images are white.
  BOOL SetImageCount(int count);
  // Copies `picture` (drawn over white, fitted to the image size when it
  // differs). Add returns the new index, -1 on failure.
  int Add(const Image& picture);
  BOOL Replace(int index, const Image& picture);
  BOOL RemoveAll();
  const Image* GetImage(int index) const;

 private:
  bool CopyInto(Image* target, const Image& picture) const;
  int cx_ = 0, cy_ = 0;
  std::vector<Image> images_;
};

// The list view in icon mode with check boxes, per-item text colours and
// hit tests on the icon rectangle.
class W32API CListCtrl {
 public:
  static constexpr int kCellGap = 8;   // between icon cells
  static constexpr int kLabelHeight = 16;
  static constexpr int kCheckBoxSize = 13;

  void SetSize(int width, int height) { width_ = width, height_ = height; }
  DWORD GetExtendedStyle() const { return exStyle_; }
  void SetExtendedStyle(DWORD style) { exStyle_ = style; }
  void SetImageList(CImageList* images) { images_ = images; }
  CImageList* GetImageList() const { return images_; }

  int GetItemCount() const { return static_cast<int>(items_.size()); }
  // Inserts before `index` (clamped to the end); returns the index.
  int InsertItem(int index, const std::wstring& text, int image);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  std::wstring GetItemText(int index, int column = 0) const;
  BOOL SetItemText(int index, int column, const std::wstring& text);
  BOOL GetCheck(int index) const;
  BOOL SetCheck(int index, BOOL check = TRUE);
  BOOL IsSelected(int index) const;
  void SetSelected(int index, bool selected);
  // Text colour of an item as the custom draw gives it (black by default).
  void SetTextColor(int index, COLORREF color);
  COLORREF GetTextColor(int index) const;
  BOOL GetItemRect(int index, RECT* rect, UINT code) const;
  // The item whose icon rectangle holds the point, -1 for none.
  int HitTestIcon(POINT point) const;
  // The check box of an item (left top corner of its icon).
  BOOL GetCheckRect(int index, RECT* rect) const;

  // WM_SETREDRAW: paints are skipped while off; RedrawItems/Invalidate
  // count as paints.
  void SetRedraw(bool redraw) { redraw_ = redraw; }
  bool IsRedrawOn() const { return redraw_; }
  void RedrawItems(int first, int last);
  void Invalidate();
  int PaintCount() const { return paints_; }

  // Default handling of a left click: selects the hit item (and toggles its
  // check box when the click is on it). Returns the hit item or -1.
  int DefaultLButtonDown(POINT point);

  // The list's surface, as the icon view draws it: white background, each
  // item's image with its check box and its caption below in its colour.
  bool Render(Image* out) const;

 private:
  struct Item {
    std::wstring text;
    int image = 0;
    bool checked = false;
    bool selected = false;
    COLORREF color = 0;
  };
  int ColumnsPerRow() const;
  int CellWidth() const;
  int CellHeight() const;
  std::vector<Item> items_;
  CImageList* images_ = nullptr;
  DWORD exStyle_ = 0;
  int width_ = 560, height_ = 400;
  bool redraw_ = true;
  int paints_ = 0;
};

}  // namespace ui
}  // namespace w32
