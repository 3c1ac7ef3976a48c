// Key and button state, the cursor position: GetKeyState,
// GetAsyncKeyState, GetKeyboardState, MapVirtualKeyW, GetCursorPos,
// SetCursorPos.
//
// Caps Lock, Num Lock and Scroll Lock toggle on each press.
#include "user/input_state.h"

#include "user/hooks.h"
#include "user/keyboard_layout.h"
#include "user/user_thread.h"

#include <array>
#include <atomic>
#include <mutex>

namespace w32 {
namespace user {

namespace {

// Holds two process-wide arrays of 256 key bytes and one cursor position, and applies key events
// by one set of rules to those arrays or to a thread's own 256 bytes. In each byte bit 0x80 means
// down and bit 0x01 is the toggle. Events come in through SetKeyDown for the shared views and
// ApplyToThreadKeys for a thread's view, and the exported queries read whichever view fits the
// caller. The key bytes are atomics and take no lock, while the cursor has its own mutex.
struct KeyTable {
  std::array<std::atomic<uint8_t>, 256> async{};
  std::array<std::atomic<uint8_t>, 256> delivered{};
};

KeyTable& Keys() {
  static KeyTable* keys = new KeyTable();  // lives to process exit
  return *keys;
}

// Allocated and not destroyed, so threads still running while the process exits can lock it.
std::mutex& CursorLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
// Starts at the centre of the 1920 by 1080 area that SetCursorPosition clamps to.
POINT g_cursor{960, 540};  // under CursorLock()

// Key arrays of either kind: plain bytes of one thread, or shared atomics.
struct PlainKeys {
  // Borrowed from the caller and must point to 256 bytes; the 0xFF mask keeps each index inside
  // them.
  uint8_t* k;
  uint8_t Get(UINT vk) const { return k[vk & 0xFF]; }
  void Put(UINT vk, uint8_t v) { k[vk & 0xFF] = v; }
};
struct SharedKeys {
  std::array<std::atomic<uint8_t>, 256>* k;
  uint8_t Get(UINT vk) const { return (*k)[vk & 0xFF].load(); }
  void Put(UINT vk, uint8_t v) { (*k)[vk & 0xFF].store(v); }
};

template <class Keys>
void Set(Keys& keys, UINT vk, bool down) {
  uint8_t v = keys.Get(vk);
  if (down) {
    // From 0x00 a press gives 0x81, a repeat leaves 0x81, the release gives 0x01, and the next
    // press and release give 0x80 and 0x00.
    if (!(v & 0x80)) v ^= 0x01;  // toggle on the press, not on repeats
    v |= 0x80;
  } else {
    v &= static_cast<uint8_t>(~0x80);
  }
  keys.Put(vk, v);
}

// The generic key (VK_SHIFT) follows its left and right keys, and the left
// key follows a generic event.
template <class Keys>
void SetWithPairs(Keys& keys, UINT vk, bool down) {
  struct Pair {
    UINT generic, left, right;
  };
  static const Pair pairs[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                               {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                               {VK_MENU, VK_LMENU, VK_RMENU}};
  // The key's own byte goes first, because the pair check below reads both sides back and must see
  // this event.
  Set(keys, vk, down);
  for (const Pair& p : pairs) {
    if (vk == p.generic) {
      Set(keys, p.left, down);
    } else if (vk == p.left || vk == p.right) {
      // With both Shift keys down, releasing the left one keeps VK_SHIFT down, and its toggle bit
      // stays as it was because it never went up.
      bool any = (keys.Get(p.left) & 0x80) || (keys.Get(p.right) & 0x80);
      Set(keys, p.generic, any);
    }
  }
}

}  // namespace

void SetKeyDown(UINT vk, bool down, KeyView view) {
  SharedKeys keys{view == KeyView::Async ? &Keys().async : &Keys().delivered};
  SetWithPairs(keys, vk, down);
}

bool IsKeyDown(UINT vk, KeyView view) {
  auto& table = view == KeyView::Async ? Keys().async : Keys().delivered;
  return (table[vk & 0xFF].load() & 0x80) != 0;
}

void CopyDeliveredKeys(uint8_t* keys) {
  for (int i = 0; i < 256; ++i) keys[i] = Keys().delivered[i].load();
}

// Buttons have no left and right pair, so they go straight to Set. A double-click message stands
// in for the second press, so it must mark the button down too.
void ApplyToThreadKeys(uint8_t* keys, const MSG& msg) {
  PlainKeys k{keys};
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: SetWithPairs(k, static_cast<UINT>(msg.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: SetWithPairs(k, static_cast<UINT>(msg.wParam), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: Set(k, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: Set(k, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: Set(k, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: Set(k, VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: Set(k, VK_MBUTTON, true); break;
    case WM_MBUTTONUP: Set(k, VK_MBUTTON, false); break;
    default: break;
  }
}

// Testing the generic VK_SHIFT and VK_CONTROL is enough, since SetWithPairs keeps them down while
// either side is down.
WPARAM MouseKeyFlags() {
  WPARAM f = 0;
  if (IsKeyDown(VK_LBUTTON, KeyView::Async)) f |= MK_LBUTTON;
  if (IsKeyDown(VK_RBUTTON, KeyView::Async)) f |= MK_RBUTTON;
  if (IsKeyDown(VK_MBUTTON, KeyView::Async)) f |= MK_MBUTTON;
  if (IsKeyDown(VK_SHIFT, KeyView::Async)) f |= MK_SHIFT;
  if (IsKeyDown(VK_CONTROL, KeyView::Async)) f |= MK_CONTROL;
  return f;
}

POINT CursorPosition() {
  std::lock_guard<std::mutex> lock(CursorLock());
  return g_cursor;
}

// Clamps to 0..1919 by 0..1079, so (-5, 2000) is stored as (0, 1079).
void SetCursorPosition(POINT p) {
  if (p.x < 0) p.x = 0;
  if (p.y < 0) p.y = 0;
  if (p.x > 1919) p.x = 1919;
  if (p.y > 1079) p.y = 1079;
  std::lock_guard<std::mutex> lock(CursorLock());
  g_cursor = p;
}

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

SHORT GetKeyState(int vk) {
  uint8_t v = InLowLevelHook() ? Keys().delivered[static_cast<UINT>(vk) & 0xFF].load()
                               : UserThread::Current().keys[static_cast<UINT>(vk) & 0xFF];
  // A down key gives a negative SHORT, with the toggle in bit 0: 0x81 becomes 0xFF81 and 0x01
  // becomes 1.
  return static_cast<SHORT>(((v & 0x80) ? 0xFF80 : 0) | (v & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  uint8_t v = Keys().async[static_cast<UINT>(vk) & 0xFF].load();
  return static_cast<SHORT>((v & 0x80) ? 0x8000 : 0);
}

// Copies the raw bytes of the calling thread's view, even inside a low-level hook, where
// GetKeyState reads the delivered view. The buffer must hold 256 bytes.
BOOL GetKeyboardState(PBYTE state) {
  if (!state) return FALSE;
  const uint8_t* keys = UserThread::Current().keys;
  for (int i = 0; i < 256; ++i) state[i] = keys[i];
  return TRUE;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
  switch (mapType) {
    case MAPVK_VK_TO_VSC: return ScanCodeOfKey(code, nullptr);
    case MAPVK_VSC_TO_VK: return KeyOfScanCode(code);
    case MAPVK_VK_TO_CHAR: {
      wchar_t ch = CharacterOfKey(code, false, false, false);
      // CharacterOfKey is asked without modifiers and gives 'q' for the Q key, but this mapping
      // reports letters in upper case.
      if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
      return ch;
    }
    default: return 0;
  }
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = CursorPosition();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  SetCursorPosition(POINT{x, y});
  return TRUE;
}

}  // extern "C"
