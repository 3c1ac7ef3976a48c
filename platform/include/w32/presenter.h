// Presenters: what shows the headless window system to a person.
//
// Windows draw into surfaces in memory (<w32/user.h>, <w32/gdi.h>). A
// presenter puts the top-level windows of the process somewhere a person
// sees them (a canvas in a web page, windows on an X display) and hands the
// person's mouse and keys back as the window system's own input. At most
// one presenter is attached to a process; services and tests run with none.
//
// What a presenter gets:
//   - Notices (the Presenter callbacks): the set of top-level windows
//     changed (created, destroyed, shown, hidden, moved, sized, restacked,
//     enabled, disabled), and pixels of a top-level window changed in an
//     area. Notices come on any thread, never while the window system holds
//     its locks, and may come in bursts: a presenter records them and does
//     its work on its own thread.
//   - Queries: TopLevelWindows() lists the top-level windows with their
//     owners and whether they run modal; ComposeWindow() reads the pixels of
//     a top-level window as the screen would show them (frame, caption,
//     client surface, visible children clipped to their parents).
//   - Input: PresentMouse(), PresentKey() and PresentChar() queue input for
//     the thread that owns the window under the pointer (or the focus), in
//     the order given, as the window system's own input: hit tests (static
//     controls let clicks through to their parent), mouse capture, double
//     clicks by time and place, button and key state, click activation.
//     Input to a disabled window (the owner of a running modal dialog) is
//     dropped, as a person's click on it would be.
//
// Modal elements: while a presenter is attached, message boxes, dialog
// boxes (DialogBox*), popup menus (TrackPopupMenu) and the open-file dialog
// (GetOpenFileName) are real windows owned by their owner's top-level
// window, shown through the presenter and run in a modal loop on the
// calling thread until the person answers; their owner is disabled
// meanwhile. A prompt with no owner is owned by the calling thread's active
// window; with neither, nobody could see it and the responder answers.
// Without a presenter, or when a test scripted an answer that matches, the
// responder answers at once (<w32/user.h>, AskResponder), as
// it always did. Either way the answer is journalled.
//
// Documents: ShellExecute "open" offers the file to the presenter first
// (OpenDocument); a presenter that takes it shows it (the page host serves
// it to the page), else the desktop opener runs.
//
// Coordinates: a top-level window's rectangle is in screen coordinates of
// the 1920x1080 virtual screen; areas and points given to or by the calls
// below are window coordinates of the top-level window (its outer top left
// is 0,0, frame and caption included).
#pragma once

#include <w32/imaging.h>
#include <w32/types.h>
#include <w32/user.h>

#include <string>
#include <vector>

namespace w32 {
namespace present {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Top-level windows came, went, moved, were sized, restacked, shown,
  // hidden, enabled or disabled: list them again.
  virtual void TopLevelsChanged() = 0;
  // Pixels of `top` may have changed within `area` (window coordinates).
  virtual void Damaged(HWND top, const RECT& area) = 0;
  // A file the user asked to open, from a window whose top-level window is
  // `owner` (null when unknown). True when the presenter shows it.
  virtual bool OpenDocument(HWND owner, const std::wstring& path) {
    (void)owner;
    (void)path;
    return false;
  }
};

// What a top-level window is to a presenter.
enum class WindowKind {
  Window,      // an application's window (a control's site, a frame)
  Dialog,      // a modal dialog box (DialogBox*, the property page)
  MessageBox,  // a message box
  Menu,        // a popup menu
  FileDialog,  // the open-file dialog
};

struct TopLevel {
  HWND hwnd = nullptr;
  HWND owner = nullptr;      // the window it belongs to; null for none
  HWND rootOwner = nullptr;  // the end of the owner chain (itself when unowned)
  DWORD threadId = 0;        // the thread whose queue gets its input
  RECT rect{};               // outer rectangle, screen coordinates
  bool visible = false;
  bool enabled = true;       // false while a modal element of it runs
  bool modal = false;        // runs a modal loop (dialog, message box, menu)
  WindowKind kind = WindowKind::Window;
  std::wstring title;
};

// Attaches `presenter` (replacing any other); DetachPresenter returns once
// no notice is being delivered to it, after which it may be destroyed.
W32API void AttachPresenter(Presenter* presenter);
W32API void DetachPresenter(Presenter* presenter);
W32API bool PresenterAttached();

// Visible and hidden top-level windows of the process, the top of the
// z-order first. Message-only windows are left out.
W32API std::vector<TopLevel> TopLevelWindows();

// The pixels of `area` (window coordinates, clipped to the window) of a
// top-level window as the screen shows it, into `out` as a 32-bit top-down
// picture of the clipped area's size (BGRX). False for an invalid window
// or an empty area.
W32API bool ComposeWindow(HWND top, const RECT& area, Image* out);

// Mouse input at (x, y), window coordinates of `top`. `message` is
// WM_MOUSEMOVE, WM_L/R/MBUTTONDOWN, WM_L/R/MBUTTONUP or WM_MOUSEWHEEL
// (`wheelDelta` in multiples of WHEEL_DELTA); a second press soon after one
// at the same place becomes a double click for windows whose class asks for
// them. FALSE for a bad window or message, or when the input was dropped (a
// disabled window).
W32API BOOL PresentMouse(HWND top, UINT message, int x, int y, int wheelDelta = 0);

// A key (virtual key code) going down or up, for the focus window of the
// thread that owns `top` when it lies in `top`, else for `top` itself.
// TranslateMessage makes the characters of the keyboard layout from it.
W32API BOOL PresentKey(HWND top, UINT vk, bool down);

// A character the keyboard layout cannot make (typed through an input
// method), as WM_CHAR to the same window as PresentKey.
W32API BOOL PresentChar(HWND top, wchar_t ch);

}  // namespace present
}  // namespace w32
