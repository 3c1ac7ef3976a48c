// The caller's shortcuts: Ctrl+Q, Ctrl+W and Ctrl+E pressed anywhere on
// the desktop post message 50001 to the receiver window with wParam 0, 1
// or 2, through a low-level keyboard hook. The key itself still reaches
// the window that has the focus.
#pragma once

#include <w32/user.h>

#include <functional>

namespace mvcam {

// What a low-level keyboard event asks for: 0, 1 or 2 for Ctrl+Q, Ctrl+W,
// Ctrl+E pressed (hook code HC_ACTION, WM_KEYDOWN); -1 for anything else.
int HotKeyCommand(int code, WPARAM message, DWORD virtualKey, bool ctrlDown);

// The process's one hook. Installed on the calling thread's desktop; the
// thread that installs it must dispatch messages for it to be called.
class HotKeyHook {
 public:
  // Where the message goes now (the receiver window); null posts nothing.
  using Receiver = std::function<HWND()>;

  explicit HotKeyHook(Receiver receiver);
  // Removes the hook.
  ~HotKeyHook();
  HotKeyHook(const HotKeyHook&) = delete;
  HotKeyHook& operator=(const HotKeyHook&) = delete;

  // Idempotent; false when the system refuses the hook.
  bool Install(HINSTANCE module);
  void Remove();
  bool Installed() const { return hook_ != nullptr; }

 private:
  static LRESULT HookProc(int code, WPARAM wParam, LPARAM lParam);

  Receiver receiver_;
  HHOOK hook_ = nullptr;
};

}  // namespace mvcam
