// The MFC-shaped control wrappers of the headless layer.
#include <w32/ui/list_controls.h>

#include <vector>

namespace w32 {
namespace ui {

// Asks for the length first, then fetches the text into a buffer of that size. Returns the number
// of characters, or LB_ERR for a bad index, in which case *out is left as it was.
int CListBox::GetText(int index, std::wstring* out) const {
  LRESULT length = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0) return LB_ERR;
  // One extra place holds the terminator, and the zero fill keeps the buffer terminated even if
  // the second message writes nothing.
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1, 0);
  SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  *out = text.data();
  return static_cast<int>(out->size());
}

// A bad index gives an empty string, which looks the same as an empty line; use the other overload
// to tell them apart.
std::wstring CListBox::GetText(int index) const {
  std::wstring text;
  GetText(index, &text);
  return text;
}

// Routes the two owner-draw messages to the virtual hooks. FALSE for the rest marks them as not
// handled by the control.
BOOL CListBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  } else if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
  } else {
    return FALSE;
  }
  *result = TRUE;
  return TRUE;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  // The old list goes first, so after a failed Create the object holds no list at all.
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  ImageList_Destroy(m_hImageList);
  m_hImageList = nullptr;
  return TRUE;
}

int CImageList::Width() const {
  // The zeros are the answer when the call fills in nothing, for example without a list.
  int cx = 0, cy = 0;
  ImageList_GetIconSize(m_hImageList, &cx, &cy);
  return cx;
}

int CImageList::Height() const {
  int cx = 0, cy = 0;
  ImageList_GetIconSize(m_hImageList, &cx, &cy);
  return cy;
}

// Keeps the pointer without owning the object, so images must outlive its use here. The control
// gets the handle as it is now; calling Create on the same CImageList later makes a new handle
// that needs another SetImageList. Null detaches.
CImageList* CListCtrl::SetImageList(CImageList* images, int which) {
  CImageList* old = images_;
  images_ = images;
  SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(which),
              reinterpret_cast<LPARAM>(images ? images->m_hImageList : nullptr));
  return old;
}

int CListCtrl::InsertItem(int index, const std::wstring& text, int image) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = index;
  item.pszText = const_cast<LPWSTR>(text.c_str());
  item.iImage = image;
  return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

std::wstring CListCtrl::GetItemText(int index, int column) const {
  // Longer captions are cut to 1023 characters and the terminator. The zero fill yields an empty
  // string if the message fails.
  std::vector<wchar_t> text(1024, 0);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return text.data();
}

BOOL CListCtrl::SetItemText(int index, int column, const std::wstring& text) {
  // No mask is needed: this message looks at the subitem and the text pointer.
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<LPWSTR>(text.c_str());
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetCheck(int index) const {
  // Check marks are state images, 1 for clear and 2 for checked, kept from bit 12 up: index 2 is
  // 0x2000. An item without a state image compares as unchecked.
  return GetItemState(index, LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

BOOL CListCtrl::SetCheck(int index, BOOL check) {
  // The mask confines the change to the state image, so selection and focus stay as they are.
  return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEMW item{};
  item.state = state;
  item.stateMask = mask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemRect(int index, RECT* rect, UINT code) const {
  if (!rect) return FALSE;
  // The message reads the wanted part of the item from left before it overwrites the rectangle
  // with the answer.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

int CListCtrl::HitTestIcon(POINT point) const {
  LVHITTESTINFO info{};
  info.pt = point;
  int hit = HitTest(&info);
  // HitTest also reports hits on the caption; the flags filter those out, so they return -1 like a
  // miss.
  return hit >= 0 && (info.flags & (LVHT_ONITEMICON | LVHT_ONITEMSTATEICON)) ? hit : -1;
}

// The box sits in the top left corner of the icon, so it moves with the item. On failure *rect is
// not written.
BOOL CListCtrl::GetCheckRect(int index, RECT* rect) const {
  RECT icon;
  if (!GetItemRect(index, &icon, LVIR_ICON)) return FALSE;
  *rect = RECT{icon.left, icon.top, icon.left + kCheckBoxSize, icon.top + kCheckBoxSize};
  return TRUE;
}

}  // namespace ui
}  // namespace w32
