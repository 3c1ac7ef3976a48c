// Modal dialogs on the headless desktop: nobody sits at the screen, so the
// responder plays the user. It answers with the text to type and the button
// to press; the dialog procedure then ends the dialog as it would for a
// person.
#include "user/modal_windows.h"
#include "user/presenter_notice.h"
#include "user/window_class.h"

#include <w32/controls.h>
#include <w32/error.h>
#include <w32/user.h>

#include <cwchar>
#include <map>
#include <mutex>
#include <string>

namespace w32 {
namespace user {

namespace {

struct ModalState {
  bool ended = false;
  INT_PTR result = IDCANCEL;
};

struct ModalDialogs {
  std::mutex lock;
  std::map<HWND, ModalState> running;
};

ModalDialogs& Running() {
  static ModalDialogs* d = new ModalDialogs();  // lives to process exit
  return *d;
}

bool IsEdit(HWND hwnd) {
  wchar_t name[16] = {};
  return GetClassNameW(hwnd, name, 16) && wcscasecmp(name, WC_EDITW) == 0;
}

// Where the user types: the focused edit box of the dialog, else its first.
HWND TypingTarget(HWND dialog) {
  HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus) && IsEdit(focus)) return focus;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsEdit(child)) return child;
  return nullptr;
}

void Centre(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  int x = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - (r.right - r.left)) / 2;
  int y = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - (r.bottom - r.top)) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ModalState Finish(HWND dialog) {
  std::lock_guard<std::mutex> lock(Running().lock);
  auto it = Running().running.find(dialog);
  ModalState state = it->second;
  Running().running.erase(it);
  return state;
}

bool Ended(HWND dialog) {
  std::lock_guard<std::mutex> lock(Running().lock);
  return Running().running[dialog].ended;
}

}  // namespace

bool EndModalDialog(HWND dialog, INT_PTR result) {
  std::lock_guard<std::mutex> lock(Running().lock);
  auto it = Running().running.find(dialog);
  if (it == Running().running.end()) return false;
  it->second.ended = true;
  it->second.result = result;
  return true;
}

}  // namespace user

INT_PTR DialogBoxFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                              LPARAM param) {
  DialogTemplate hidden = t;
  hidden.style &= ~WS_VISIBLE;
  // Made without its procedure, so that the dialog is known as modal before
  // its WM_INITDIALOG (which may already end it) runs.
  HWND dialog = CreateDialogFromTemplate(instance, hidden, owner, nullptr, 0);
  if (!dialog) return -1;
  {
    std::lock_guard<std::mutex> lock(user::Running().lock);
    user::Running().running[dialog] = user::ModalState{};
  }
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (t.style & DS_CENTER) user::Centre(dialog);
  HWND firstTab = nullptr;
  for (HWND child = GetWindow(dialog, GW_CHILD); child && !firstTab; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) firstTab = child;
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) && firstTab)
    SetFocus(firstTab);

  PromptRequest request;
  request.kind = L"Dialog";
  request.owner = owner;
  request.caption = t.caption;
  request.defaultAnswer = IDCANCEL;
  PromptReply reply;
  bool scripted = false;
  if (!user::Ended(dialog) && user::ShowsThroughPresenter(request, &reply, &scripted)) {
    // A person answers: the dialog shows over its owner until it ends.
    HWND top = user::ModalOwner(owner);
    if (!(t.style & DS_CENTER)) user::CentreOver(dialog, top);
    auto keys = [dialog](const MSG& msg) {
      if (!user::IsKeyDownIn(msg, dialog) || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE)) return false;
      WORD id = msg.wParam == VK_RETURN ? IDOK : IDCANCEL;
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
      return true;
    };
    user::SetPresentKind(dialog, present::WindowKind::Dialog, true);
    ShowWindow(dialog, SW_SHOW);
    if (firstTab) SetFocus(firstTab);
    user::RunModalLoop(top, [dialog] { return user::Ended(dialog) || !IsWindow(dialog); }, keys);
    user::ModalState ended = user::Finish(dialog);
    reply.answer = static_cast<int>(ended.result);
    user::JournalReply(request, reply);
    DestroyWindow(dialog);
    if (top && IsWindow(top)) SetActiveWindow(top);
    return ended.result;
  }
  if (!user::Ended(dialog)) {
    if (!scripted) reply = AskResponder(request);
    if (HWND edit = user::TypingTarget(dialog))
      for (wchar_t c : reply.text) SendMessageW(edit, WM_CHAR, c, 0);
    if (!user::Ended(dialog)) {
      HWND button = GetDlgItem(dialog, reply.answer);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(reply.answer), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    }
    // A dialog that ignores the button still goes: the user closes it.
    if (!user::Ended(dialog))
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  }
  user::ModalState state = user::Finish(dialog);
  DestroyWindow(dialog);
  return state.result;
}

}  // namespace w32
