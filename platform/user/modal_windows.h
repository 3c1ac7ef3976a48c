// Pieces shared by the modal elements that show through a presenter:
// their window class, placement and keys.
#pragma once

#include <w32/presenter.h>
#include <w32/user.h>

#include <functional>
#include <string>

namespace w32 {
namespace user {

// A top-level window of the modal elements' class, hidden, with `proc`
// handling its messages (DefWindowProc for the rest) and `data` in
// GWLP_USERDATA. Placed later with CentreOver.
HWND CreateModalWindow(const wchar_t* title, DWORD style, int clientWidth, int clientHeight, HWND owner,
                       WNDPROC proc, void* data);

// Centres `window` over `owner`'s window (over the screen without one),
// kept on the screen.
void CentreOver(HWND window, HWND owner);

// Shows a modal element through the presenter: marks it as `kind`, shows it
// with the focus on `focus`, runs the modal loop until `ended`, then
// destroys it.
void RunModalWindow(HWND window, HWND owner, present::WindowKind kind, HWND focus,
                    const std::function<bool()>& ended,
                    const std::function<bool(const MSG&)>& keys);

// A child control of a modal window, in the dialog font.
HWND AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w,
                int h, int id);

// Whether `msg` is a key going down in `window` or one of its children.
bool IsKeyDownIn(const MSG& msg, HWND window);

}  // namespace user
}  // namespace w32
