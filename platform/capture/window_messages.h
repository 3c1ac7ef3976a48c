// The one place the capture layer posts window messages. The window layer
// serves PostMessageW; until it is part of the build a post is dropped
// (and said so once).
#pragma once

#include <w32/types.h>

namespace w32 {
namespace capture {

bool PostWindowMessage(LONG_PTR window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace capture
}  // namespace w32
