// CMyVideo: the control's child dialog with the thumbnails of every picture
// (list 208), the two material type lists (203, 204), the auto-bind boxes
// (205, 206), the preview (207), the counter (209) and select-all (210).
#pragma once

#include "loadgpydevice.h"
#include "picture_records.h"

#include <w32/gdi.h>
#include <w32/ui/dialog.h>
#include <w32/ui/list_controls.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

class CMyVideo;

// Values the list control writes for the dialog and the scripting methods.
struct PictureClicks {
  int clickedItem = -1;  // m_globleRow1
  std::wstring clickedText;
  int clickedState = 0;
  std::wstring m_loadPicName;
};
PictureClicks& Clicks();

// List 208: thumbnails with per-item text colours (custom draw reflected
// from the dialog) and its own handling of clicks.
class CListCtrlEx : public w32::ui::CListCtrl {
 public:
  explicit CListCtrlEx(CMyVideo* owner) : owner_(owner) {}
  void SetItemColor(int item, COLORREF color);
  // Custom draw: the mapped colour of an item, or black.
  COLORREF ItemColor(int item) const;
  void ClearColors() { colors_.clear(); }
  bool HitTest(POINT point);
  void OnLButtonDown(POINT point);
  void OnRButtonDown(POINT point);
  void OnLButtonDblClk(POINT point);
  int rowHeight = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  CMyVideo* owner_;
  std::unordered_map<int, COLORREF> colors_;
};

// Lists 203 and 204: owner-drawn lines whose data word is the text colour.
class CColorListBox : public w32::ui::CListBox {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
};

class CMyVideo : public w32::ui::CDialogEx {
 public:
  static constexpr int kThumbWidth = 100, kThumbHeight = 90;
  static constexpr UINT kDeleteCommand = 32769;
  static constexpr COLORREF kBlue = 0xFF0000, kRed = 0x0000FF, kBlack = 0;

  CMyVideo();
  ~CMyVideo() override;
  // The dialog's controls as its template lays them out.
  static w32::DialogTemplate Template();
  // Creates the dialog as a child of `parent` (a popup without one).
  BOOL Create(HWND parent);
  BOOL OnInitDialog() override;
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // White for 205, 206, 207, 209 and 210; null (default) for others.
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT message) override;
  // The dialog repaints (the preview follows the chosen picture).
  int repaints = 0;
  bool clearPreview = false;

  // ---- Type lists, captions, counter.
  void SetTypeList(const std::vector<std::wstring>& types);
  void UpdateBindChecks();
  void UpdateCounter();
  void RebuildSecondTypeList(bool keepSelection);
  void OrderMainEntries();
  void CountCheckedPictures(int* count);
  void OnBnClickedCheck1();
  void OnBnClickedCheck2();
  void OnBnClickedSelectAll();
  bool DrawChosenPicture(HDC dc, int width, int height, const std::wstring& path);
  void CommonEnding();

  // ---- Adding and thumbnails.
  void AddPicture(const std::wstring& name, const std::wstring& path);
  // Runs `task` on the dialog's (the page's) thread and waits for it; false
  // when the dialog is gone.
  bool RunOnPageThread(const std::function<void()>& task);
  void AddThumbnail(bool highlight);
  int AddDownloadedPicture(const std::wstring& name, const std::wstring& typeTag,
                           const std::wstring& path, int state, const std::wstring& fileId);
  void RebuildMainEntries();
  void RebuildThumbnails();
  void ReplaceThumbnail(const std::wstring& path, int index);
  int RotateCheckedPictures(int type);
  bool RotateLastPicture(int type);

  // ---- Binding.
  void OnLbnSelchangeList1();
  void OnLbnSelchangeList2();
  void OnSelectType();
  void OnSelectSecondType();
  void OnSpecialSelectType();
  void OnSpecialSelectSecondType();
  void UnbindOrphans();

  // ---- Preview of camera types 1, 3 and 4 (video_preview.cpp).
  BOOL OnPreviewMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void OnTimer(UINT_PTR id);
  void OnPaint();
  void OnCropButtonDown(POINT point);
  void OnCropMouseMove(POINT point);
  void OnCropButtonUp(POINT point);

  // ---- Deletion.
  void OnDele();
  void SpecialDelete();
  void DeleteItem(int id);
  void DeleteCheckedPictures();

  // Controls.
  CColorListBox list203, list204;
  w32::ui::CButton check205, check206, check210;
  w32::ui::CStatic preview207, counter209;
  CListCtrlEx list208;
  w32::ui::CImageList images;
  // The standard camera interface of camera types 1, 3 and 4.
  GpyCamera gpy{this};

  // Members.
  std::vector<std::wstring> typeNames;
  std::vector<std::wstring> mainEntries;
  int autoBindMain = 0, autoBindSecondary = 0, selectAllState = 0;
  int firstTypeSelection = -1, secondTypeSelection = -1;

 private:
  void RenderThumbnail(const std::wstring& file, int index);
  void ClearRecord(PictureRecord* record);
  void RenumberAfterMain(const std::wstring& type, int v);
  void RenumberAfterSecondary(const std::wstring& type, int v, int w);
  void DropSlotEntry(const std::wstring& type);
  bool Bindable(int item) const;
  // Under special rights: the one item to rebind, -1 when there is none;
  // -2 (after the message) when more than one is selected or checked.
  int SingleSpecialItem();
  bool ConfirmSpecial(const PictureRecord& x);
  void RecordRebinding(PictureRecord* x);
  void DeleteMarked();
  void FinishBinding(size_t entriesBefore, bool secondary);
  size_t ServerCount() const;
  HBRUSH whiteBrush_ = nullptr;
};

// A picture of its own file: deleting it (and its name) is safe in tests.
PictureRecord* RecordById(int id);
void ShowMessage(const std::wstring& text, HWND owner = nullptr);

}  // namespace velmora
