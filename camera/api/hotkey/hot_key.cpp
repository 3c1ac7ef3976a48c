/*
 * Turns three Ctrl shortcuts into messages posted to a receiver window, by way of a low-level
 * keyboard hook. The system calls a static procedure without an object, so Install publishes the
 * object in a process-wide pointer before hooking. The procedure classifies the key through
 * HotKeyCommand and asks the receiver callback for the window at that moment. Remove unhooks first
 * and then frees the pointer for another object.
 */
#include "api/hotkey/hot_key.h"

#include "api/frame/notification_messages.h"

#include <atomic>

namespace mvcam {

namespace {

// The installed hook; the hook procedure has no other way to find it.
std::atomic<HotKeyHook*> installed{nullptr};

}  // namespace

int HotKeyCommand(int code, WPARAM message, DWORD virtualKey, bool ctrlDown) {
  if (code != HC_ACTION || message != WM_KEYDOWN || !ctrlDown) return -1;
  switch (virtualKey) {
    case 'Q':
      return 0;
    case 'W':
      return 1;
    case 'E':
      return 2;
    default:
      return -1;
  }
}

HotKeyHook::HotKeyHook(Receiver receiver) : receiver_(std::move(receiver)) {}

HotKeyHook::~HotKeyHook() { Remove(); }

bool HotKeyHook::Install(HINSTANCE module) {
  if (hook_) return true;
  HotKeyHook* none = nullptr;
  if (!installed.compare_exchange_strong(none, this)) return false;
  hook_ = SetWindowsHookExW(WH_KEYBOARD_LL, &HotKeyHook::HookProc, module, 0);
  // A refused hook gives the claim back; otherwise no later Install could succeed.
  if (!hook_) installed.store(nullptr);
  return hook_ != nullptr;
}

void HotKeyHook::Remove() {
  if (!hook_) return;
  UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
  installed.store(nullptr);
}

LRESULT HotKeyHook::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  HotKeyHook* self = installed.load();
  HHOOK hook = self ? self->hook_ : nullptr;
  if (code == HC_ACTION && lParam) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    int command = HotKeyCommand(code, wParam, key->vkCode, ctrl);
    if (command >= 0) {
      HWND receiver = self && self->receiver_ ? self->receiver_() : nullptr;
      // Posted, never sent: the hook must not wait for the receiver.
      if (receiver) PostMessageW(receiver, kMsgHotKey, static_cast<WPARAM>(command), 0);
      // Zero lets the key continue to the focused window; a nonzero result would swallow it.
      return 0;
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace mvcam
