// Invalid areas of windows, shared by painting and window placement.
#pragma once

#include "user/window.h"

namespace w32 {
namespace user {

// Under UserLock(). Adds `rect` (client coordinates; null for the whole
// client area) to the invalid area of a visible window; with `children`
// also to every visible descendant, mapped into its client area.
void InvalidateLocked(Window& win, const RECT* rect, bool erase, bool children);
// Under UserLock(). Removes `rect` (null: all) from the invalid area.
void ValidateLocked(Window& win, const RECT* rect, bool children);

}  // namespace user
}  // namespace w32
