/*
 * Drives check box, list box, image list and list view through their wrapper classes, with
 * injected clicks and real painting. Host is the parent dialog that logs what the controls report,
 * so a test acts on a control and then checks both the control's state and the log. The IconList
 * fixture adds a list view with three checkable pictures, whose custom draw is handled by the list
 * itself. Pixel checks need the window shown and its messages pumped first.
 */
#include "ui_test_util.h"

#include <ck_test/solid_picture.h>
#include <w32/ui/dialog.h>
#include <w32/ui/list_controls.h>

#include <gtest/gtest.h>

#include <vector>

using namespace w32;
using namespace w32::ui;

namespace {

// A dialog that records the notifications of its controls.
class Host : public CDialogEx {
 public:
  // Without a parent the dialog becomes a popup; it has no controls of its own, and the tests add
  // them.
  BOOL Make() {
    DialogTemplate t;
    t.cx = 400, t.cy = 300;
    return Create(t, nullptr);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    // Keeps the whole word, so that a test can check control id and notification code together.
    commands.push_back(wParam);
    return TRUE;
  }
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    // Stored by value, because the structure belongs to the sender and is valid during the call.
    // NMLISTVIEW begins with an NMHDR, so the code is checked before the larger structure is read.
    notes.push_back(*reinterpret_cast<NMHDR*>(lParam));
    if (notes.back().code == LVN_ITEMCHANGED) changes.push_back(*reinterpret_cast<NMLISTVIEW*>(lParam));
    return FALSE;
  }
  std::vector<WPARAM> commands;
  std::vector<NMHDR> notes;
  std::vector<NMLISTVIEW> changes;
};

// A list view that colours item 1's caption red through the custom draw
// its dialog reflects back to it.
class RedSecond : public CListCtrl {
 protected:
  BOOL OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
    if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != NM_CUSTOMDRAW) return FALSE;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    // Item stages are sent if the answer to the first stage asks for them; without
    // CDRF_NOTIFYITEMDRAW the colour below would not be applied.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
      *result = CDRF_NOTIFYITEMDRAW;
    } else {
      // dwItemSpec is the zero-based item index, so this is the caption "T[2]".
      if (cd->nmcd.dwItemSpec == 1) cd->clrText = RGB(255, 0, 0);
      *result = CDRF_NEWFONT;
    }
    return TRUE;
  }
};

struct IconList : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(host.Make());
    ASSERT_TRUE(list.Create(LVS_ICON | WS_VISIBLE, RECT{0, 0, 560, 400}, host, 208));
    ASSERT_TRUE(images.Create(100, 90, ILC_COLOR32 | ILC_MASK, 0, 0));
    list.SetImageList(&images);
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    for (int i = 0; i < 3; ++i) {
      // The count grows first because Replace works on existing places; an index equal to the
      // count is refused.
      images.SetImageCount(i + 1);
      images.Replace(i, ck_test::SolidPicture(100, 90, RGB(0, 200, 0)));
      list.InsertItem(i, L"T[" + std::to_wstring(i + 1) + L"]", i);
    }
    // Inserting items may report changes too, so the log is emptied and each test counts its own.
    host.changes.clear();
  }
  // Members are destroyed in reverse order: the list goes before the images it points to and
  // before its parent window.
  Host host;
  CImageList images;
  RedSecond list;
};

}  // namespace

TEST(CheckBox, ClickTogglesAndNotifiesOnlyWhenEnabled) {
  Host host;
  ASSERT_TRUE(host.Make());
  CButton box;
  ASSERT_TRUE(box.Create(L"box", BS_AUTOCHECKBOX | WS_VISIBLE, RECT{10, 10, 110, 30}, host, 205));
  uitest::ClickCentre(box);
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  ASSERT_EQ(host.commands.size(), 1u);
  // The id is in the low word and the code in the high word.
  EXPECT_EQ(host.commands[0], MAKEWPARAM(205, BN_CLICKED));
  // The second click must change neither the check mark nor the log.
  box.EnableWindow(false);
  uitest::ClickCentre(box);
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  EXPECT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(IsDlgButtonChecked(host, 205), static_cast<UINT>(BST_CHECKED));
}

TEST(ListBox, InsertResetSelectionAndData) {
  Host host;
  ASSERT_TRUE(host.Make());
  CListBox box;
  ASSERT_TRUE(box.Create(LBS_NOTIFY | LBS_HASSTRINGS | WS_VISIBLE, RECT{0, 0, 100, 100}, host, 203));
  EXPECT_EQ(box.InsertString(0, L"1.b"), 0);
  // Inserting at 0 pushes "1.b" down to index 1, where GetText finds it below.
  EXPECT_EQ(box.InsertString(0, L"0.a"), 0);
  // Two lines exist, so 5 lies beyond the end and nothing is inserted.
  EXPECT_EQ(box.InsertString(5, L"x"), LB_ERR);
  EXPECT_EQ(box.GetText(1), L"1.b");
  EXPECT_EQ(box.SetItemData(1, 0xFF), 0);
  EXPECT_EQ(box.GetItemData(1), 0xFFu);
  EXPECT_EQ(box.GetCurSel(), LB_ERR);
  RECT line;
  ASSERT_NE(box.GetItemRect(1, &line), LB_ERR);
  uitest::ClickAt(box, POINT{line.left + 5, line.top + 2});
  EXPECT_EQ(box.GetCurSel(), 1);
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0], MAKEWPARAM(203, LBN_SELCHANGE));
  uitest::ClickAt(box, POINT{5, 95});  // below the last line
  EXPECT_EQ(box.GetCurSel(), 1);
  EXPECT_EQ(host.commands.size(), 1u);
  // An index out of range also removes the current selection, as the next check shows.
  EXPECT_EQ(box.SetCurSel(7), LB_ERR);
  EXPECT_EQ(box.GetCurSel(), LB_ERR);
  box.ResetContent();
  EXPECT_EQ(box.GetCount(), 0);
  std::wstring out;
  EXPECT_EQ(box.GetText(0, &out), LB_ERR);
}

TEST(ImageListTest, SetCountAddReplaceRemove) {
  CImageList list;
  ASSERT_TRUE(list.Create(100, 90, ILC_COLOR32 | ILC_MASK, 0, 0));
  EXPECT_TRUE(list.SetImageCount(2));
  // Places made by SetImageCount start out white.
  EXPECT_EQ(list.GetImage(1)->GetPixel(5, 5), RGB(255, 255, 255));
  // Add appends after the two existing places and returns the new index, 2.
  EXPECT_EQ(list.Add(ck_test::SolidPicture(100, 90, RGB(255, 0, 0))), 2);
  EXPECT_EQ(list.GetImage(2)->GetPixel(50, 45), RGB(255, 0, 0));
  EXPECT_TRUE(list.Replace(0, ck_test::SolidPicture(50, 45, RGB(0, 0, 255))));
  // The 50 by 45 picture is stretched to the cell, so even the last pixel of 100 by 90 is blue.
  EXPECT_EQ(list.GetImage(0)->GetPixel(99, 89), RGB(0, 0, 255));
  // There are three images, so 3 is the first index out of range.
  EXPECT_FALSE(list.Replace(3, ck_test::SolidPicture(1, 1, 0)));
  list.RemoveAll();
  EXPECT_EQ(list.GetImageCount(), 0);
}

TEST_F(IconList, HitTestCountsOnlyTheIcon) {
  RECT icon, label;
  ASSERT_TRUE(list.GetItemRect(1, &icon, LVIR_ICON));
  ASSERT_TRUE(list.GetItemRect(1, &label, LVIR_LABEL));
  EXPECT_EQ(icon.right - icon.left, 100);
  EXPECT_EQ(icon.bottom - icon.top, 90);
  EXPECT_EQ(list.HitTestIcon(POINT{icon.left + 50, icon.top + 45}), 1);
  // The caption belongs to item 1 but is not its icon, so it counts as a miss.
  EXPECT_EQ(list.HitTestIcon(POINT{label.left + 50, label.top + 5}), -1);
  EXPECT_EQ(list.HitTestIcon(POINT{-5, -5}), -1);
}

TEST_F(IconList, ClickOnCheckBoxTogglesCheckAndSelects) {
  RECT box;
  ASSERT_TRUE(list.GetCheckRect(2, &box));
  uitest::ClickAt(list, POINT{box.left + 3, box.top + 3});
  EXPECT_TRUE(list.GetCheck(2));
  EXPECT_TRUE(list.IsSelected(2));
  // The dialog heard of the selection and of the check.
  ASSERT_EQ(host.changes.size(), 2u);
  // Entry 0 is the selection and entry 1 the check, so the order of the two reports matters here.
  EXPECT_EQ(host.changes[1].iItem, 2);
  EXPECT_EQ(host.changes[1].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(host.notes.back().code, NM_CLICK);
  RECT icon;
  list.GetItemRect(0, &icon, LVIR_ICON);
  // 60 pixels in is still on the icon but clear of the check box in its corner: the item is
  // selected, its check stays off, and the selection moves away from item 2.
  uitest::ClickAt(list, POINT{icon.left + 60, icon.top + 60});
  EXPECT_FALSE(list.GetCheck(0));
  EXPECT_TRUE(list.IsSelected(0));
  EXPECT_FALSE(list.IsSelected(2));
}

TEST_F(IconList, RedrawOffSkipsPaints) {
  host.ShowWindow(SW_SHOWNA);
  // Handles the first paint, so an update region found later comes from the calls under test.
  w32::testing::PumpPending();
  RECT dirty;
  list.SetRedraw(false);
  list.Invalidate();
  list.RedrawItems(0, 0);
  EXPECT_FALSE(GetUpdateRect(list, &dirty, FALSE));
  list.SetRedraw(true);
  // With drawing on again, the same call that had no effect before must now mark an area.
  list.RedrawItems(0, 0);
  EXPECT_TRUE(GetUpdateRect(list, &dirty, FALSE));
}

TEST_F(IconList, SurfaceShowsImagesAndColouredCaptions) {
  host.ShowWindow(SW_SHOWNA);
  w32::testing::PumpPending();
  Image surface;
  ASSERT_TRUE(w32::testing::CaptureWindow(list, &surface));
  RECT icon, label;
  list.GetItemRect(1, &icon, LVIR_ICON);
  list.GetItemRect(1, &label, LVIR_LABEL);
  EXPECT_EQ(surface.GetPixel(icon.left + 50, icon.top + 45), RGB(0, 200, 0));
  // Scans the whole rectangle, as the place of the glyphs is not known in advance; one pixel of
  // pure red is enough.
  auto hasRed = [&](const RECT& r) {
    bool red = false;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) red = red || surface.GetPixel(x, y) == RGB(255, 0, 0);
    return red;
  };
  EXPECT_TRUE(hasRed(label));
  // The counter-check: the neighbouring caption keeps its normal colour.
  list.GetItemRect(0, &label, LVIR_LABEL);
  EXPECT_FALSE(hasRed(label));
}
