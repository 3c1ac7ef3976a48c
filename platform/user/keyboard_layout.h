// The US keyboard layout: characters and scan codes of virtual keys.
#pragma once

#include <w32/user.h>

namespace w32 {
namespace user {

// The character a key gives, 0 for none.
wchar_t CharacterOfKey(UINT vk, bool shift, bool ctrl, bool capsLock);
// Set 1 scan code; `extended` for the keys of the extended block.
UINT ScanCodeOfKey(UINT vk, bool* extended);
UINT KeyOfScanCode(UINT scan);

}  // namespace user
}  // namespace w32
