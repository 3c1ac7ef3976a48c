// The conversion worker's side of the output slots: it converts straight
// into the slot's buffer instead of converting elsewhere and copying.
// Allowed only while the slot is not holding a new frame (the drawing
// worker took the last one, or there never was one).
#pragma once

#include "capture/handoff/frame_slot.h"

#include <cstddef>

namespace mvcam {

// The slot's buffer, grown (to bytes + 64, as FillFrameSlot grows) when it
// is smaller than `bytes`; null when it cannot be had.
BYTE* ReserveFrameSlot(FrameSlot& slot, size_t bytes);

// Describes the frame now in the buffer and marks it new, last.
void PublishFrameSlot(FrameSlot& slot, int width, int height, const GUID& subtype,
                      size_t length);

}  // namespace mvcam
