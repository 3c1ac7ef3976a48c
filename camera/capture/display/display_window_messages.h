// The private messages of a display window, decoded into calls of the
// canvas and reads of the kept frames; shared by both kinds of display.
// Runs on the display window's thread only.
#pragma once

#include "capture/display/display_core.h"

#include <w32/types.h>

#include <optional>

namespace mvcam {

class CObjectContainer;

// The result of a display message; nothing for the messages that are not
// the display's and for those that end in the window's default processing
// (1129, 1225). `canvas` may be null (a display window whose canvas does not
// exist yet or any more): the canvas operations then fail or do nothing,
// and frames are kept without being shown.
std::optional<LRESULT> HandleDisplayMessage(DisplayCore& core, CObjectContainer* canvas,
                                            UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace mvcam
