// The MFC-shaped controls of the headless layer.
#include <w32/ui/list_controls.h>

#include <w32/gdi.h>

#include <algorithm>
#include <cstring>

namespace w32 {
namespace ui {

namespace {

bool InRange(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

void FillWhite(Image* picture) {
  for (int y = 0; y < picture->GetHeight(); ++y)
    std::memset(picture->GetPixelAddress(0, y), 0xFF, picture->GetStride());
}

// Nearest-neighbour copy of `source` over `target`, scaled to its size.
void CopyScaled(const Image& source, Image* target, int x0, int y0, int width, int height) {
  if (width <= 0 || height <= 0 || source.IsNull()) return;
  for (int y = 0; y < height; ++y) {
    int sy = y * source.GetHeight() / height;
    for (int x = 0; x < width; ++x) {
      int sx = x * source.GetWidth() / width;
      target->SetPixel(x0 + x, y0 + y, source.GetPixel(sx, sy));
    }
  }
}

}  // namespace

bool CButton::Click() {
  if (!enabled_) return false;
  check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (onClicked) onClicked();
  return true;
}

int CListBox::InsertString(int index, const std::wstring& text) {
  if (index < 0) index = GetCount();
  if (index > GetCount()) return LB_ERR;
  items_.insert(items_.begin() + index, Item{text, 0});
  if (selection_ >= index) ++selection_;
  return index;
}

void CListBox::ResetContent() {
  items_.clear();
  selection_ = LB_ERR;
}

int CListBox::SetCurSel(int index) {
  if (!InRange(index, items_.size())) {
    selection_ = LB_ERR;
    return LB_ERR;
  }
  selection_ = index;
  return index;
}

int CListBox::GetText(int index, std::wstring* out) const {
  if (!InRange(index, items_.size())) return LB_ERR;
  *out = items_[index].text;
  return static_cast<int>(out->size());
}

std::wstring CListBox::GetText(int index) const {
  std::wstring text;
  GetText(index, &text);
  return text;
}

DWORD_PTR CListBox::GetItemData(int index) const {
  return InRange(index, items_.size()) ? items_[index].data : static_cast<DWORD_PTR>(LB_ERR);
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
  if (!InRange(index, items_.size())) return LB_ERR;
  items_[index].data = data;
  return 0;
}

void CListBox::SelectByUser(int index) {
  SetCurSel(index);
  if (onSelChange) onSelChange();
}

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
  if (cx <= 0 || cy <= 0 || initial < 0) return FALSE;
  cx_ = cx, cy_ = cy;
  images_.clear();
  return SetImageCount(initial);
}

BOOL CImageList::SetImageCount(int count) {
  if (count < 0 || cx_ <= 0) return FALSE;
  size_t old = images_.size();
  images_.resize(static_cast<size_t>(count));
  for (size_t i = old; i < images_.size(); ++i) {
    if (!images_[i].Create(cx_, -cy_, 32)) return FALSE;
    FillWhite(&images_[i]);
  }
  return TRUE;
}

bool CImageList::CopyInto(Image* target, const Image& picture) const {
  if (!target->Create(cx_, -cy_, 32)) return false;
  FillWhite(target);
  CopyScaled(picture, target, 0, 0, cx_, cy_);
  return true;
}

int CImageList::Add(const Image& picture) {
  Image copy;
  if (cx_ <= 0 || !CopyInto(&copy, picture)) return -1;
  images_.push_back(std::move(copy));
  return GetImageCount() - 1;
}

BOOL CImageList::Replace(int index, const Image& picture) {
  if (!InRange(index, images_.size())) return FALSE;
  return CopyInto(&images_[index], picture) ? TRUE : FALSE;
}

BOOL CImageList::RemoveAll() {
  images_.clear();
  return TRUE;
}

const Image* CImageList::GetImage(int index) const {
  return InRange(index, images_.size()) ? &images_[index] : nullptr;
}

int CListCtrl::CellWidth() const { return (images_ ? images_->Width() : 32) + kCellGap; }
int CListCtrl::CellHeight() const { return (images_ ? images_->Height() : 32) + kLabelHeight + kCellGap; }
int CListCtrl::ColumnsPerRow() const { return std::max(1, width_ / CellWidth()); }

int CListCtrl::InsertItem(int index, const std::wstring& text, int image) {
  index = std::clamp(index, 0, GetItemCount());
  items_.insert(items_.begin() + index, Item{text, image});
  return index;
}

BOOL CListCtrl::DeleteItem(int index) {
  if (!InRange(index, items_.size())) return FALSE;
  items_.erase(items_.begin() + index);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  items_.clear();
  return TRUE;
}

std::wstring CListCtrl::GetItemText(int index, int) const {
  return InRange(index, items_.size()) ? items_[index].text : std::wstring();
}

BOOL CListCtrl::SetItemText(int index, int, const std::wstring& text) {
  if (!InRange(index, items_.size())) return FALSE;
  items_[index].text = text;
  return TRUE;
}

BOOL CListCtrl::GetCheck(int index) const {
  return InRange(index, items_.size()) && items_[index].checked ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int index, BOOL check) {
  if (!InRange(index, items_.size())) return FALSE;
  items_[index].checked = check != FALSE;
  return TRUE;
}

BOOL CListCtrl::IsSelected(int index) const {
  return InRange(index, items_.size()) && items_[index].selected ? TRUE : FALSE;
}

void CListCtrl::SetSelected(int index, bool selected) {
  if (InRange(index, items_.size())) items_[index].selected = selected;
}

void CListCtrl::SetTextColor(int index, COLORREF color) {
  if (InRange(index, items_.size())) items_[index].color = color;
}

COLORREF CListCtrl::GetTextColor(int index) const {
  return InRange(index, items_.size()) ? items_[index].color : 0;
}

BOOL CListCtrl::GetItemRect(int index, RECT* rect, UINT code) const {
  if (!InRange(index, items_.size()) || !rect) return FALSE;
  int column = index % ColumnsPerRow(), row = index / ColumnsPerRow();
  int left = column * CellWidth() + kCellGap / 2, top = row * CellHeight() + kCellGap / 2;
  int iconW = CellWidth() - kCellGap, iconH = CellHeight() - kCellGap - kLabelHeight;
  switch (code) {
    case LVIR_ICON: *rect = RECT{left, top, left + iconW, top + iconH}; break;
    case LVIR_LABEL: *rect = RECT{left, top + iconH, left + iconW, top + iconH + kLabelHeight}; break;
    default: *rect = RECT{left, top, left + iconW, top + iconH + kLabelHeight}; break;
  }
  return TRUE;
}

BOOL CListCtrl::GetCheckRect(int index, RECT* rect) const {
  RECT icon;
  if (!GetItemRect(index, &icon, LVIR_ICON)) return FALSE;
  *rect = RECT{icon.left, icon.top, icon.left + kCheckBoxSize, icon.top + kCheckBoxSize};
  return TRUE;
}

int CListCtrl::HitTestIcon(POINT point) const {
  for (int i = 0; i < GetItemCount(); ++i) {
    RECT r;
    GetItemRect(i, &r, LVIR_ICON);
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return i;
  }
  return -1;
}

void CListCtrl::RedrawItems(int, int) {
  if (redraw_) ++paints_;
}

void CListCtrl::Invalidate() {
  if (redraw_) ++paints_;
}

int CListCtrl::DefaultLButtonDown(POINT point) {
  int hit = HitTestIcon(point);
  for (auto& item : items_) item.selected = false;
  if (hit < 0) return -1;
  items_[hit].selected = true;
  RECT box;
  GetCheckRect(hit, &box);
  if ((exStyle_ & LVS_EX_CHECKBOXES) && point.x < box.right && point.y < box.bottom)
    items_[hit].checked = !items_[hit].checked;
  return hit;
}

bool CListCtrl::Render(Image* out) const {
  if (!out->Create(width_, -height_, 24)) return false;
  FillWhite(out);
  HDC dc = out->GetDC();
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < GetItemCount(); ++i) {
    const Item& item = items_[i];
    RECT icon, label;
    GetItemRect(i, &icon, LVIR_ICON);
    GetItemRect(i, &label, LVIR_LABEL);
    if (const Image* picture = images_ ? images_->GetImage(item.image) : nullptr)
      CopyScaled(*picture, out, icon.left, icon.top, picture->GetWidth(), picture->GetHeight());
    if (exStyle_ & LVS_EX_CHECKBOXES) {
      RECT box;
      GetCheckRect(i, &box);
      for (int x = box.left; x < box.right; ++x)
        for (int y = box.top; y < box.bottom; ++y) {
          bool edge = x == box.left || y == box.top || x == box.right - 1 || y == box.bottom - 1;
          bool tick = item.checked && x > box.left + 2 && x < box.right - 3 && y > box.top + 2 &&
                      y < box.bottom - 3;
          if (edge || tick) out->SetPixel(x, y, 0);
        }
    }
    ::SetTextColor(dc, item.color);
    DrawTextW(dc, item.text.c_str(), -1, &label, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  out->ReleaseDC();
  return true;
}

}  // namespace ui
}  // namespace w32
