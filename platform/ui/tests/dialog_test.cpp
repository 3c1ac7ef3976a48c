// Dialogs from templates: controls in dialog units, WM_INITDIALOG, brushes
// from WM_CTLCOLOR*, and notifications reflected to their control first.
#include "ui_test_util.h"

#include <w32/controls.h>
#include <w32/error.h>
#include <w32/ui/dialog.h>
#include <w32/ui/list_controls.h>

#include <gtest/gtest.h>

using namespace w32;
using namespace w32::ui;

namespace {

// A 200 by 100 unit popup with a check box (205), an owner-drawn list (203) and a caption (209).
// The last four numbers of each item are x, y, width and height in dialog units; the pixel values
// expected below derive from them.
DialogTemplate Panel() {
  DialogTemplate t;
  t.cx = 200, t.cy = 100;
  t.style = WS_POPUP | WS_VISIBLE;
  t.items = {
      {L"Button", 205, L"auto", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 4, 8, 80, 12},
      {L"ListBox", 203, L"", LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VISIBLE, 100, 0, 100, 80},
      {L"Static", 209, L"count", SS_LEFT | WS_VISIBLE, 4, 40, 80, 10},
  };
  return t;
}

// A list box that handles the clicks it reports itself, and draws its
// lines in the colour of their data word.
class SelfHandled : public CListBox {
 public:
  int selChanges = 0;
  int measured = 0;
  // The data word of the line is its colour, so a test can tell from one pixel which line was
  // drawn. The brush is made for each call and deleted after the fill.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(item->itemData));
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
  }

 protected:
  // Sees a notification before the dialog does. Returning TRUE ends it here, so the dialog's
  // OnCommand is not called; owner-draw messages go on to the base class, which calls DrawItem.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
      ++selChanges;
      *result = TRUE;
      return TRUE;
    }
    return CListBox::OnChildNotify(message, wParam, lParam, result);
  }
};

// The dialog used by these tests. It attaches objects to two controls, logs the commands that get
// as far as the dialog, and paints the check box yellow.
class Panel1 : public CDialogEx {
 public:
  BOOL OnInitDialog() override {
    ++inits;
    // The controls exist by the time WM_INITDIALOG arrives; before that there would be no window
    // to attach to.
    box.SubclassDlgItem(205, this);
    list.SubclassDlgItem(203, this);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
  HBRUSH OnCtlColor(HDC, HWND control, UINT message) override {
    // A check box asks for its background as a static does, so WM_CTLCOLORBTN would not match
    // here. The id keeps the caption, which sends the same message, on its default brush.
    if (message == WM_CTLCOLORSTATIC && ::GetDlgCtrlID(control) == 205) return yellow;
    return nullptr;
  }
  ~Panel1() override { DeleteObject(yellow); }
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  int inits = 0;
  std::vector<int> commands;
  // Members are destroyed before the base class, so both wrappers let go of their controls before
  // ~CDialogEx destroys the window.
  CButton box;
  SelfHandled list;
};

}  // namespace

TEST(Dialog, ControlsSitInDialogUnitsOfTheFont) {
  Panel1 dialog;
  ASSERT_TRUE(dialog.Create(Panel(), nullptr));
  EXPECT_EQ(dialog.inits, 1);
  RECT client;
  dialog.GetClientRect(&client);
  EXPECT_EQ(client.right, 300);  // 200 units of 6/4 pixels
  EXPECT_EQ(client.bottom, 163);  // 100 units of 13/8 pixels
  RECT box;
  GetWindowRect(GetDlgItem(dialog, 205), &box);
  // GetWindowRect answers in screen pixels, so the corner is converted before it is compared.
  // Units (4, 8) become 4 * 6 / 4 = 6 and 8 * 13 / 8 = 13, and the width of 80 becomes 120.
  POINT corner{box.left, box.top};
  ScreenToClient(dialog, &corner);
  EXPECT_EQ(corner.x, 6);
  EXPECT_EQ(corner.y, 13);
  EXPECT_EQ(box.right - box.left, 120);
  RECT units{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 13);
  EXPECT_EQ(dialog.box.GetWindowText(), L"auto");
  // OnInitDialog returned TRUE, which lets the dialog focus its first tab stop, the check box.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 205));
}

TEST(Dialog, MissingControlClassFailsTheWholeDialog) {
  DialogTemplate t = Panel();
  t.items.push_back({L"NoSuchControl", 1, L"", WS_VISIBLE, 0, 0, 10, 10});
  Panel1 dialog;
  // Cleared first, so that a nonzero value afterwards must come from the failed Create.
  SetLastError(0);
  EXPECT_FALSE(dialog.Create(t, nullptr));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_NE(GetLastError(), 0u);
}

TEST(Dialog, ClicksReachTheDialogAndTheBrushPaintsTheControl) {
  Panel1 dialog;
  ASSERT_TRUE(dialog.Create(Panel(), nullptr));
  uitest::ClickCentre(dialog.box);
  ASSERT_EQ(dialog.commands.size(), 1u);
  EXPECT_EQ(dialog.commands[0], 205);
  EXPECT_EQ(dialog.box.GetCheck(), BST_CHECKED);
  // The click has changed the control's state; pending paint messages must run before its pixels
  // can be read.
  w32::testing::PumpPending();
  RECT r;
  dialog.box.GetClientRect(&r);
  // The sample lies near the top right corner, away from the check mark on the left and from the
  // short caption.
  EXPECT_EQ(w32::testing::WindowPixel(dialog.box, r.right - 2, 1), RGB(255, 255, 0));
}

TEST(Dialog, ReflectedNotificationsStopAtTheControlThatHandlesThem) {
  Panel1 dialog;
  ASSERT_TRUE(dialog.Create(Panel(), nullptr));
  dialog.list.AddString(L"red");
  // The colour goes into the data word, where SelfHandled::DrawItem reads it.
  dialog.list.SetItemData(0, RGB(255, 0, 0));
  dialog.list.AddString(L"blue");
  dialog.list.SetItemData(1, RGB(0, 0, 255));
  RECT line;
  dialog.list.GetItemRect(1, &line);
  // Two pixels inside the second line, so the hit does not depend on the line height.
  uitest::ClickAt(dialog.list, POINT{line.left + 2, line.top + 2});
  EXPECT_EQ(dialog.list.GetCurSel(), 1);
  EXPECT_EQ(dialog.list.selChanges, 1);
  // The selection change was counted by the list itself, so nothing may show up in the dialog's
  // log.
  EXPECT_TRUE(dialog.commands.empty());
  // Owner draw: each line in the colour of its data word.
  w32::testing::PumpPending();
  EXPECT_EQ(w32::testing::WindowPixel(dialog.list, 3, line.top + 2), RGB(0, 0, 255));
  dialog.list.GetItemRect(0, &line);
  EXPECT_EQ(w32::testing::WindowPixel(dialog.list, 3, line.top + 2), RGB(255, 0, 0));
}

TEST(Dialog, DestroyingTheWindowLeavesTheObjectsHandleless) {
  Panel1 dialog;
  ASSERT_TRUE(dialog.Create(Panel(), nullptr));
  // Copied beforehand, because destroying the dialog clears the handle inside the wrapper.
  HWND box = dialog.box;
  ::DestroyWindow(dialog);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.box.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(box));
}

TEST(PopupMenu, TheChosenCommandComesToTheOwnerAsWmCommand) {
  Panel1 dialog;
  ASSERT_TRUE(dialog.Create(Panel(), nullptr));
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 32769, L"删除"));
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 32770, L"grey"));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  // With flags 0 the result is TRUE even when the menu is dismissed, and the choice arrives as
  // WM_COMMAND. With TPM_RETURNCMD the id itself is the result and no command is sent; 4711 is not
  // in the menu, so it gives 0.
  struct Case {
    int answer;  // what the user picks; 0 dismisses
    UINT flags;
    BOOL result;
    std::vector<int> commands;
  } cases[] = {
      {32769, 0, TRUE, {32769}},
      {0, 0, TRUE, {}},
      {32770, 0, TRUE, {}},  // a greyed item does nothing
      {32769, TPM_RETURNCMD, 32769, {}},
      {4711, TPM_RETURNCMD, 0, {}},
  };
  for (const Case& c : cases) {
    // Log and journal are emptied for each case, so one round's command or prompt cannot satisfy
    // the next.
    dialog.commands.clear();
    w32::testing::ClearPromptJournal();
    w32::testing::ScriptPromptAnswer({L"PopupMenu", L"删除", c.answer, L""});
    EXPECT_EQ(TrackPopupMenu(menu, c.flags, 10, 10, 0, dialog, nullptr), c.result) << c.answer;
    // Lets a posted command arrive before the log is compared.
    w32::testing::PumpPending();
    EXPECT_EQ(dialog.commands, c.commands) << c.answer;
    auto journal = w32::testing::PromptJournal();
    ASSERT_EQ(journal.size(), 1u);
    // The greyed item is listed, while the separator leaves no line.
    EXPECT_EQ(journal[0].request.text, L"删除\ngrey");
  }
  w32::testing::ClearPromptScript();
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  // The handle is dead now, so the call must fail and set the error checked next.
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, dialog, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

TEST(Dialog, PictureStaticShowsItsBitmapCentredOnTheBrush) {
  DialogTemplate t = Panel();
  // 40 by 24 units are 60 by 39 pixels, much larger than the 10 by 6 bitmap, so the centre shows
  // the bitmap and the corner shows the brush.
  t.items.push_back({L"Static", 207, L"", SS_BITMAP | SS_CENTERIMAGE | WS_VISIBLE, 0, 60, 40, 24});
  class WhiteStatics : public Panel1 {
    HBRUSH OnCtlColor(HDC, HWND control, UINT) override {
      return ::GetDlgCtrlID(control) == 207 ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) : nullptr;
    }
  } dialog;
  ASSERT_TRUE(dialog.Create(t, nullptr));
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 10, 6);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 10, 6};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  // The bitmap has to leave the memory DC before the DC is deleted and the control draws it, as a
  // bitmap can be selected into one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  HWND picture = GetDlgItem(dialog, 207);
  SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  w32::testing::PumpPending();
  RECT client;
  GetClientRect(picture, &client);
  EXPECT_EQ(w32::testing::WindowPixel(picture, client.right / 2, client.bottom / 2), RGB(255, 0, 0));
  EXPECT_EQ(w32::testing::WindowPixel(picture, 1, 1), RGB(255, 255, 255));
  DeleteObject(red);
  DeleteObject(bitmap);
}
