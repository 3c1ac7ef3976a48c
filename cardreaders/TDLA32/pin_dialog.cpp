// The four PIN dialogs: a masked edit box with OK and Cancel, centred on
// the screen with no owner. The dialog procedure leaves the typed text in a
// buffer shared by the process; it is handed over and wiped at once, and
// one lock keeps a second dialog out until then.
#include "pin_dialog.h"

#include <w32/controls.h>
#include <w32/text.h>
#include <w32/user.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tdla32 {

namespace {

constexpr int kEditId = 1000;
constexpr int kBufferChars = 260;  // the dialog reads up to 259 characters

struct DialogPin {
  std::mutex lock;  // held for a whole dialog
  wchar_t text[kBufferChars] = {};
};

DialogPin& SharedPin() {
  static DialogPin* pin = new DialogPin();  // lives to process exit
  return *pin;
}

const wchar_t* CaptionOf(int promptType) {
  switch (promptType) {
    case 1: return L"请输入密码";
    case 2: return L"请输入旧密码";
    case 3: return L"请输入新密码";
    case 4: return L"请确认新密码";
    default: return nullptr;
  }
}

w32::DialogTemplate PinTemplate(const wchar_t* caption) {
  w32::DialogTemplate t;
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  t.cx = 160;
  t.cy = 62;
  t.font = L"System";
  t.pointSize = 10;
  t.items = {
      {WC_EDITW, kEditId, L"", ES_LEFT | ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 12, 12,
       136, 14},
      {L"Button", IDOK, L"确定", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 24, 38, 50, 14},
      {L"Button", IDCANCEL, L"取消", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 86, 38, 50, 14},
  };
  return t;
}

INT_PTR PinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // No more than the caller's copy holds.
      SendDlgItemMessageW(dialog, kEditId, EM_LIMITTEXT, kDialogPinLength, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        GetDlgItemTextW(dialog, kEditId, SharedPin().text, kBufferChars);
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, kDialogCancelled);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void Wipe(wchar_t* text) {
  volatile wchar_t* p = text;
  for (int i = 0; i < kBufferChars; ++i) p[i] = 0;
}

}  // namespace

int ShowPinDialog(int promptType, std::string* pin) {
  pin->clear();
  const wchar_t* caption = CaptionOf(promptType);
  if (!caption) return promptType;
  DialogPin& shared = SharedPin();
  std::lock_guard<std::mutex> lock(shared.lock);
  Wipe(shared.text);
  const int rc = static_cast<int>(w32::DialogBoxFromTemplate(nullptr, PinTemplate(caption), nullptr, PinDialogProc, 0));
  if (rc == 0) {
    char ansi[2 * kBufferChars] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, shared.text, -1, ansi, sizeof ansi, nullptr, nullptr);
    pin->assign(ansi, n > 0 ? std::min(strnlen(ansi, sizeof ansi), static_cast<size_t>(kDialogPinLength)) : 0);
    volatile char* p = ansi;
    for (size_t i = 0; i < sizeof ansi; ++i) p[i] = 0;
  }
  Wipe(shared.text);
  return rc;
}

}  // namespace tdla32
