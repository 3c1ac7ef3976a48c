// The US keyboard layout of the headless keyboard.
#include "user/keyboard_layout.h"

namespace w32 {
namespace user {

namespace {

// Answers three lookups over one constant table: key to character, key to scan code, and scan code
// back to key. Digits of the numeric pad, its decimal point and the scan codes of F1 to F10 are
// worked out before the table is searched. Nothing here keeps state, so callers pass in the
// modifiers and may call from several threads.
struct KeyEntry {
  UINT vk;
  UINT scan;
  bool extended;
  wchar_t plain;
  wchar_t shifted;
};

// Order matters where two plain entries share a scan code: VK_CONTROL stands before VK_LCONTROL,
// so KeyOfScanCode(0x1D) gives VK_CONTROL. A zero character marks a key that types nothing.
const KeyEntry kKeys[] = {
    {VK_ESCAPE, 0x01, false, 27, 27},   {'1', 0x02, false, '1', '!'},
    {'2', 0x03, false, '2', '@'},       {'3', 0x04, false, '3', '#'},
    {'4', 0x05, false, '4', '$'},       {'5', 0x06, false, '5', '%'},
    {'6', 0x07, false, '6', '^'},       {'7', 0x08, false, '7', '&'},
    {'8', 0x09, false, '8', '*'},       {'9', 0x0A, false, '9', '('},
    {'0', 0x0B, false, '0', ')'},       {VK_OEM_MINUS, 0x0C, false, '-', '_'},
    {VK_OEM_PLUS, 0x0D, false, '=', '+'}, {VK_BACK, 0x0E, false, 8, 8},
    {VK_TAB, 0x0F, false, 9, 9},        {'Q', 0x10, false, 'q', 'Q'},
    {'W', 0x11, false, 'w', 'W'},       {'E', 0x12, false, 'e', 'E'},
    {'R', 0x13, false, 'r', 'R'},       {'T', 0x14, false, 't', 'T'},
    {'Y', 0x15, false, 'y', 'Y'},       {'U', 0x16, false, 'u', 'U'},
    {'I', 0x17, false, 'i', 'I'},       {'O', 0x18, false, 'o', 'O'},
    {'P', 0x19, false, 'p', 'P'},       {VK_OEM_4, 0x1A, false, '[', '{'},
    {VK_OEM_6, 0x1B, false, ']', '}'},  {VK_RETURN, 0x1C, false, '\r', '\r'},
    {VK_CONTROL, 0x1D, false, 0, 0},    {VK_LCONTROL, 0x1D, false, 0, 0},
    {VK_RCONTROL, 0x1D, true, 0, 0},    {'A', 0x1E, false, 'a', 'A'},
    {'S', 0x1F, false, 's', 'S'},       {'D', 0x20, false, 'd', 'D'},
    {'F', 0x21, false, 'f', 'F'},       {'G', 0x22, false, 'g', 'G'},
    {'H', 0x23, false, 'h', 'H'},       {'J', 0x24, false, 'j', 'J'},
    {'K', 0x25, false, 'k', 'K'},       {'L', 0x26, false, 'l', 'L'},
    {VK_OEM_1, 0x27, false, ';', ':'},  {VK_OEM_7, 0x28, false, '\'', '"'},
    {VK_OEM_3, 0x29, false, '`', '~'},  {VK_SHIFT, 0x2A, false, 0, 0},
    {VK_LSHIFT, 0x2A, false, 0, 0},     {VK_OEM_5, 0x2B, false, '\\', '|'},
    {'Z', 0x2C, false, 'z', 'Z'},       {'X', 0x2D, false, 'x', 'X'},
    {'C', 0x2E, false, 'c', 'C'},       {'V', 0x2F, false, 'v', 'V'},
    {'B', 0x30, false, 'b', 'B'},       {'N', 0x31, false, 'n', 'N'},
    {'M', 0x32, false, 'm', 'M'},       {VK_OEM_COMMA, 0x33, false, ',', '<'},
    {VK_OEM_PERIOD, 0x34, false, '.', '>'}, {VK_OEM_2, 0x35, false, '/', '?'},
    {VK_RSHIFT, 0x36, false, 0, 0},     {VK_MULTIPLY, 0x37, false, '*', '*'},
    {VK_MENU, 0x38, false, 0, 0},       {VK_LMENU, 0x38, false, 0, 0},
    {VK_RMENU, 0x38, true, 0, 0},       {VK_SPACE, 0x39, false, ' ', ' '},
    {VK_CAPITAL, 0x3A, false, 0, 0},    {VK_F1, 0x3B, false, 0, 0},
    {VK_NUMLOCK, 0x45, false, 0, 0},    {VK_SCROLL, 0x46, false, 0, 0},
    {VK_HOME, 0x47, true, 0, 0},        {VK_UP, 0x48, true, 0, 0},
    {VK_PRIOR, 0x49, true, 0, 0},       {VK_SUBTRACT, 0x4A, false, '-', '-'},
    {VK_LEFT, 0x4B, true, 0, 0},        {VK_RIGHT, 0x4D, true, 0, 0},
    {VK_ADD, 0x4E, false, '+', '+'},    {VK_END, 0x4F, true, 0, 0},
    {VK_DOWN, 0x50, true, 0, 0},        {VK_NEXT, 0x51, true, 0, 0},
    {VK_INSERT, 0x52, true, 0, 0},      {VK_DELETE, 0x53, true, 0, 0},
    {VK_DIVIDE, 0x35, true, '/', '/'},  {VK_LWIN, 0x5B, true, 0, 0},
    {VK_RWIN, 0x5C, true, 0, 0},        {VK_APPS, 0x5D, true, 0, 0},
};

const KeyEntry* Find(UINT vk) {
  for (const KeyEntry& k : kKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

}  // namespace

wchar_t CharacterOfKey(UINT vk, bool shift, bool ctrl, bool capsLock) {
  // Pad digits ignore the modifiers, so VK_NUMPAD5 gives '5' even with Ctrl or Shift.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<wchar_t>('0' + vk - VK_NUMPAD0);
  if (vk == VK_DECIMAL) return L'.';
  const KeyEntry* k = Find(vk);
  if (!k || !k->plain) return 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl wins over Shift and Caps Lock and gives the control character: 'C' becomes 3.
    if (ctrl) return static_cast<wchar_t>(vk - 'A' + 1);
    // Shift and Caps Lock cancel out, so 'A' with both gives 'a' and with just one gives 'A'.
    return (shift != capsLock) ? k->shifted : k->plain;
  }
  // Outside the letters, Ctrl leaves a character to Enter and Backspace alone.
  if (ctrl) return vk == VK_RETURN ? L'\n' : (vk == VK_BACK ? 127 : 0);
  return shift ? k->shifted : k->plain;
}

UINT ScanCodeOfKey(UINT vk, bool* extended) {
  // Cleared first, so the early returns and an unknown key report false.
  if (extended) *extended = false;
  // Covers F1 to F10 by offset: F10 is 0x3B + 9 = 0x44.
  if (vk >= VK_F1 && vk <= VK_F1 + 9) return 0x3B + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    // Indexed by digit. Pad 7 gives 0x47, the same code as VK_HOME, and the extended flag is what
    // tells the two apart.
    static const UINT pad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    return pad[vk - VK_NUMPAD0];
  }
  const KeyEntry* k = Find(vk);
  if (!k) return 0;
  if (extended) *extended = k->extended;
  return k->scan;
}

UINT KeyOfScanCode(UINT scan) {
  // Extended entries are skipped, so 0x35 gives VK_OEM_2 and not VK_DIVIDE, which shares the code.
  for (const KeyEntry& k : kKeys)
    if (k.scan == scan && !k.extended) return k.vk;
  return 0;
}

}  // namespace user
}  // namespace w32
