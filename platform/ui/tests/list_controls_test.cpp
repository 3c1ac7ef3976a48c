#include <w32/ui/list_controls.h>

#include <gtest/gtest.h>

using namespace w32;
using namespace w32::ui;

namespace {

Image Solid(int w, int h, COLORREF color) {
  Image picture;
  picture.Create(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.SetPixel(x, y, color);
  return picture;
}

struct IconList : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(images.Create(100, 90, ILC_COLOR32 | ILC_MASK, 0, 0));
    list.SetImageList(&images);
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    for (int i = 0; i < 3; ++i) {
      images.SetImageCount(i + 1);
      images.Replace(i, Solid(100, 90, RGB(0, 200, 0)));
      list.InsertItem(i, L"T[" + std::to_wstring(i + 1) + L"]", i);
    }
  }
  CImageList images;
  CListCtrl list;
};

}  // namespace

TEST(CheckBox, ClickTogglesAndNotifiesOnlyWhenEnabled) {
  CButton box;
  int clicks = 0;
  box.onClicked = [&] { ++clicks; };
  EXPECT_TRUE(box.Click());
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  box.EnableWindow(false);
  EXPECT_FALSE(box.Click());
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  EXPECT_EQ(clicks, 1);
}

TEST(ListBox, InsertResetSelectionAndData) {
  CListBox box;
  int changes = 0;
  box.onSelChange = [&] { ++changes; };
  EXPECT_EQ(box.InsertString(0, L"1.b"), 0);
  EXPECT_EQ(box.InsertString(0, L"0.a"), 0);
  EXPECT_EQ(box.InsertString(5, L"x"), LB_ERR);
  EXPECT_EQ(box.GetText(1), L"1.b");
  EXPECT_EQ(box.SetItemData(1, 0xFF), 0);
  EXPECT_EQ(box.GetItemData(1), 0xFFu);
  EXPECT_EQ(box.GetCurSel(), LB_ERR);
  box.SelectByUser(1);
  EXPECT_EQ(box.GetCurSel(), 1);
  EXPECT_EQ(changes, 1);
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
  EXPECT_EQ(list.GetImage(1)->GetPixel(5, 5), RGB(255, 255, 255));
  EXPECT_EQ(list.Add(Solid(100, 90, RGB(255, 0, 0))), 2);
  EXPECT_EQ(list.GetImage(2)->GetPixel(50, 45), RGB(255, 0, 0));
  EXPECT_TRUE(list.Replace(0, Solid(50, 45, RGB(0, 0, 255))));
  EXPECT_EQ(list.GetImage(0)->GetPixel(99, 89), RGB(0, 0, 255));
  EXPECT_FALSE(list.Replace(3, Solid(1, 1, 0)));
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
  EXPECT_EQ(list.HitTestIcon(POINT{label.left + 50, label.top + 5}), -1);
  EXPECT_EQ(list.HitTestIcon(POINT{-5, -5}), -1);
}

TEST_F(IconList, ClickOnCheckBoxTogglesCheckAndSelects) {
  RECT box;
  ASSERT_TRUE(list.GetCheckRect(2, &box));
  EXPECT_EQ(list.DefaultLButtonDown(POINT{box.left + 3, box.top + 3}), 2);
  EXPECT_TRUE(list.GetCheck(2));
  EXPECT_TRUE(list.IsSelected(2));
  RECT icon;
  list.GetItemRect(0, &icon, LVIR_ICON);
  EXPECT_EQ(list.DefaultLButtonDown(POINT{icon.left + 60, icon.top + 60}), 0);
  EXPECT_FALSE(list.GetCheck(0));
  EXPECT_FALSE(list.IsSelected(2));
}

TEST_F(IconList, RedrawOffSkipsPaints) {
  list.SetRedraw(false);
  list.Invalidate();
  EXPECT_EQ(list.PaintCount(), 0);
  list.SetRedraw(true);
  list.RedrawItems(0, 0);
  EXPECT_EQ(list.PaintCount(), 1);
}

TEST_F(IconList, SurfaceShowsImagesAndColouredCaptions) {
  list.SetTextColor(1, RGB(255, 0, 0));
  Image surface;
  ASSERT_TRUE(list.Render(&surface));
  RECT icon, label;
  list.GetItemRect(1, &icon, LVIR_ICON);
  list.GetItemRect(1, &label, LVIR_LABEL);
  EXPECT_EQ(surface.GetPixel(icon.left + 50, icon.top + 45), RGB(0, 200, 0));
  bool red = false;
  for (int y = label.top; y < label.bottom; ++y)
    for (int x = label.left; x < label.right; ++x) red = red || surface.GetPixel(x, y) == RGB(255, 0, 0);
  EXPECT_TRUE(red);
}
