// The one place the capture layer posts window messages.
#pragma once

#include <w32/types.h>

namespace w32 {
namespace capture {

bool PostWindowMessage(LONG_PTR window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace capture
}  // namespace w32
