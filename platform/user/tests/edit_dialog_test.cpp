// The edit box (typing, limit, mask, read back) and modal dialogs answered
// by the responder.
#include <w32/controls.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace wt = w32::testing;

// Drives a bare edit box with sent messages, and a small password dialog through the prompt
// script. The dialog tests pass a Seen record as the init parameter; PinProc fills it while
// DialogBoxFromTemplate runs, and the test checks it afterwards along with the return value and
// the prompt journal. Script and journal outlive a single test, so SetUp clears both before each
// one.
constexpr int kEditId = 1000;

class EditDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::ClearPromptScript();
    wt::ClearPromptJournal();
  }
};

std::wstring TextOf(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}

HWND MakeEdit(DWORD style) {
  return CreateWindowExW(0, WC_EDITW, L"", style, 0, 0, 120, 20, nullptr, nullptr, nullptr, nullptr);
}

// Sends WM_CHAR straight to the window procedure, so neither focus nor the message queue nor key
// translation plays a part.
void Type(HWND edit, const std::wstring& text) {
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 0);
}

TEST_F(EditDialogTest, TypingHonoursTheLimitAndBackspace) {
  HWND edit = MakeEdit(ES_PASSWORD | ES_AUTOHSCROLL);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 30000);
  SendMessageW(edit, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
  Type(edit, L"12\r3456789");  // the carriage return inserts nothing
  EXPECT_EQ(TextOf(edit), L"12345");
  // At the limit, backspace must still work: 12345 loses two characters to become 123, and the
  // freed room takes the 9.
  Type(edit, L"\b\b9");
  EXPECT_EQ(TextOf(edit), L"1239");
  DestroyWindow(edit);
}

TEST_F(EditDialogTest, PasswordBoxesMaskWhatTheyDrawButNotTheirText) {
  HWND plain = MakeEdit(0);
  HWND masked = MakeEdit(ES_PASSWORD);
  EXPECT_EQ(SendMessageW(plain, EM_GETPASSWORDCHAR, 0, 0), 0);
  EXPECT_EQ(SendMessageW(masked, EM_GETPASSWORDCHAR, 0, 0), L'*');
  SendMessageW(masked, EM_SETPASSWORDCHAR, L'#', 0);
  EXPECT_EQ(SendMessageW(masked, EM_GETPASSWORDCHAR, 0, 0), L'#');
  // Zero removes the mask character altogether, even though the box was created with ES_PASSWORD.
  SendMessageW(masked, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(SendMessageW(masked, EM_GETPASSWORDCHAR, 0, 0), 0);
  Type(masked, L"4711");
  wchar_t text[8] = {};
  // The size passed in counts the terminator, the returned length does not: 8 in, 4 out.
  EXPECT_EQ(SendMessageW(masked, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(text)), 4);
  EXPECT_STREQ(text, L"4711");
  DestroyWindow(plain);
  DestroyWindow(masked);
}

struct Seen {
  std::wstring text;
  bool initialised = false;
  RECT frame{};
  bool endAtOnce = false;
};

// Keeps the Seen pointer in DWLP_USER because later messages do not carry it. The results 7, 99
// and 3 differ from the button ids, so a test can tell that the value came from EndDialog.
INT_PTR CALLBACK PinProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* seen = reinterpret_cast<Seen*>(lParam);
    seen->initialised = true;
    GetWindowRect(dialog, &seen->frame);
    // Control goes on after EndDialog, so the edit box still gets its limit even when the dialog
    // ends here.
    if (seen->endAtOnce) EndDialog(dialog, 3);
    SendDlgItemMessageW(dialog, kEditId, EM_LIMITTEXT, 6, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  // Commands from the edit box itself carry id 1000 and fall through to FALSE without touching the
  // record.
  auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (LOWORD(wParam) == IDOK) {
    wchar_t text[32] = {};
    GetDlgItemTextW(dialog, kEditId, text, 32);
    seen->text = text;
    EndDialog(dialog, 7);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, 99);
    return TRUE;
  }
  return FALSE;
}

w32::DialogTemplate PinTemplate() {
  w32::DialogTemplate t;
  t.caption = L"请输入密码";
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
  t.cx = 150;
  t.cy = 60;
  t.items = {{WC_EDITW, kEditId, L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 130, 14},
             {L"Button", IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 35, 50, 14},
             {L"Button", IDCANCEL, L"Cancel", WS_TABSTOP, 80, 35, 50, 14}};
  return t;
}

TEST_F(EditDialogTest, ModalDialogsTakeTheScriptedTextAndButton) {
  Seen seen;
  // The scripted text has eight characters and the box takes six, which shows that the answer
  // passes through the edit box's limit.
  wt::ScriptPromptAnswer({L"Dialog", L"请输入密码", IDOK, L"12345678"});
  EXPECT_EQ(w32::DialogBoxFromTemplate(nullptr, PinTemplate(), nullptr, PinProc, reinterpret_cast<LPARAM>(&seen)), 7);
  EXPECT_TRUE(seen.initialised);
  EXPECT_EQ(seen.text, L"123456");  // the limit set in WM_INITDIALOG holds
  auto journal = wt::PromptJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].request.kind, L"Dialog");
  EXPECT_EQ(journal[0].request.caption, L"请输入密码");
}

TEST_F(EditDialogTest, UnattendedModalDialogsAreCancelled) {
  Seen seen;
  // With no script the prompt is answered by IDCANCEL, so PinProc returns 99 and never reads the
  // text.
  EXPECT_EQ(w32::DialogBoxFromTemplate(nullptr, PinTemplate(), nullptr, PinProc, reinterpret_cast<LPARAM>(&seen)), 99);
  EXPECT_TRUE(seen.text.empty());
  ASSERT_EQ(wt::PromptJournal().size(), 1u);
  EXPECT_EQ(wt::PromptJournal()[0].reply.answer, IDCANCEL);
}

TEST_F(EditDialogTest, ModalDialogsAreCentredOnTheVirtualScreen) {
  Seen seen;
  w32::DialogBoxFromTemplate(nullptr, PinTemplate(), nullptr, PinProc, reinterpret_cast<LPARAM>(&seen));
  // The virtual screen need not start at zero: an origin of -1920 with a width of 3840 has its
  // centre at 0. The tolerance of 1 below absorbs integer halving.
  const int cx = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2;
  const int cy = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN) / 2;
  EXPECT_NEAR((seen.frame.left + seen.frame.right) / 2, cx, 1);
  EXPECT_NEAR((seen.frame.top + seen.frame.bottom) / 2, cy, 1);
  // Rules out an empty frame, whose centre could match by chance.
  EXPECT_GT(seen.frame.right - seen.frame.left, 0);
}

TEST_F(EditDialogTest, ADialogEndedInItsInitialisationAsksNobody) {
  Seen seen;
  seen.endAtOnce = true;
  EXPECT_EQ(w32::DialogBoxFromTemplate(nullptr, PinTemplate(), nullptr, PinProc, reinterpret_cast<LPARAM>(&seen)), 3);
  EXPECT_TRUE(wt::PromptJournal().empty());
}

TEST_F(EditDialogTest, DialogsThatCannotBeMadeGiveMinusOne) {
  w32::DialogTemplate t = PinTemplate();
  t.items.push_back({L"NoSuchClass", 5, L"", 0, 0, 0, 10, 10});
  // The init parameter may be 0 only because creation fails before WM_INITDIALOG; PinProc would
  // dereference it there.
  EXPECT_EQ(w32::DialogBoxFromTemplate(nullptr, t, nullptr, PinProc, 0), -1);
  EXPECT_TRUE(wt::PromptJournal().empty());
}

}  // namespace
