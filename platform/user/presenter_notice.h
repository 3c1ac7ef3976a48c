// The window system's side of the presenter: notices for the attached
// presenter and the modal elements that show through it.
#pragma once

#include <w32/presenter.h>
#include <w32/user.h>

#include <functional>
#include <string>
#include <vector>

namespace w32 {
namespace user {

// Whether a presenter is attached (cheap).
bool PresenterActive();

// Notices, called outside the window system's locks. A window changed in a
// way that changes what its top-level window shows (made, destroyed,
// shown, hidden, moved, sized, enabled): the top-level window is damaged
// whole and the list of top-level windows is to be read again.
void NoticeWindowChange(HWND hwnd);
void NoticeTopLevels();
// Drawing into `hwnd`'s client area within `clientArea` (client
// coordinates of `hwnd`) is done.
void NoticeClientDamage(HWND hwnd, const RECT& clientArea);
// The presenter's chance to show a document; false when none takes it.
bool OfferDocument(HWND owner, const std::wstring& path);

// The top-level window a modal element of the calling thread belongs to:
// `owner`'s top-level window, else the thread's active window.
HWND ModalOwner(HWND owner);

// Marks a top-level window as a modal element of `kind` for presenters.
void SetPresentKind(HWND hwnd, present::WindowKind kind, bool modal);

// Runs the calling thread's messages until `ended` holds or the thread is
// asked to quit (WM_QUIT is put back). `owner` is disabled meanwhile (when
// it was enabled) and enabled again after. `filter`, when given, sees each
// message first and answers whether it handled it (keys of a dialog).
void RunModalLoop(HWND owner, const std::function<bool()>& ended,
                  const std::function<bool(const MSG&)>& filter = nullptr);

// The responder's two halves, for prompts that show through a presenter:
// a scripted answer that matches `request` is taken (and journalled);
// whatever the person answered is journalled.
bool TakeScriptedReply(const PromptRequest& request, PromptReply* reply);
void JournalReply(const PromptRequest& request, const PromptReply& reply);

// Whether a modal element of `request` shows through the presenter: one is
// attached, the element belongs to a window (its owner, else the thread's
// active window) and no scripted answer matches. A scripted answer is taken into
// `reply` (journalled) and the call answers false.
bool ShowsThroughPresenter(const PromptRequest& request, PromptReply* reply, bool* scripted);

// A private message that activates the top-level window it is posted to
// before the click that follows it (DefWindowProc handles it).
constexpr UINT kPresentActivate = 0x0393;

// The buttons of a message box of `style`, left to right.
std::vector<int> MessageBoxButtons(UINT style);

// The modal elements as windows shown through the presenter; each runs its
// own modal loop on the calling thread and answers as the person did.
// A message box: the button pressed (IDCANCEL or the only button for a
// closed box).
int RunMessageBoxWindow(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                        const std::vector<int>& buttons);

// A popup menu at `screen`: the chosen item's id, 0 when dismissed.
struct MenuEntry {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::wstring text;
};
UINT_PTR RunPopupMenuWindow(HWND owner, POINT screen, const std::vector<MenuEntry>& items);

// The open-file dialog: the chosen full paths (Windows form), empty when
// cancelled. `filter` is the first pattern list ("*.jpg;*.png"), `multi`
// allows several files.
std::vector<std::wstring> RunOpenFileWindow(HWND owner, const std::wstring& title,
                                            const std::wstring& filter, bool multi);

}  // namespace user
}  // namespace w32
