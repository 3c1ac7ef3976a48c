// Window classes: the registry behind RegisterClass and CreateWindow.
#pragma once

#include <w32/user.h>

#include <memory>
#include <string>
#include <vector>

namespace w32 {
namespace user {

struct WindowClass {
  std::wstring name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  bool unicode = true;  // registered with a W function
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::wstring menuName;
  bool builtIn = false;
  std::vector<uint8_t> extra;  // cbClsExtra bytes
  int windows = 0;             // live windows of the class, under UserLock()
};

// A class name as the functions take it: text, or an atom in the low word
// of the pointer.
struct ClassKey {
  std::wstring name;
  ATOM atom = 0;
};
ClassKey ClassKeyOf(LPCWSTR name);
ClassKey ClassKeyOfAnsi(LPCSTR name);
// Whether `cls` is the class `key` names: by atom, else by name in any case.
bool ClassMatches(const WindowClass& cls, const ClassKey& key);

// Under UserLock(). Adds a class; 0 with the last error set on failure.
ATOM RegisterWindowClass(WindowClass cls);
// Under UserLock(). Local class of `instance`, then global and built-in
// classes, then a local class of another module with that name.
std::shared_ptr<WindowClass> FindWindowClass(const ClassKey& key, HINSTANCE instance);
// Under UserLock().
BOOL UnregisterWindowClass(const ClassKey& key, HINSTANCE instance);

// The built-in "Static" control's procedure and its data slots.
LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
constexpr int kStaticExtraBytes = 2 * sizeof(LONG_PTR);

// The other built-in controls and the dialog class ("Button", "ListBox",
// "SysListView32", "#32770"); each keeps its state in its first slot.
LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListViewWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
constexpr int kEditExtraBytes = 2 * sizeof(LONG_PTR);
// Records the result of a modal dialog that ends; false for a modeless one.
bool EndModalDialog(HWND dialog, INT_PTR result);

// Fills a control's client area with the brush its parent answers to
// `colorMessage` (WM_CTLCOLORSTATIC, ...), else the system colour
// `fallback`; transparent text follows. Gives the client rectangle.
RECT FillControlBackground(HWND hwnd, HDC dc, UINT colorMessage, int fallback);

}  // namespace user
}  // namespace w32
