// The display's conversion worker: turns the frames of the two input slots
// into 24-bit BGR pictures, top row first, in the output slots.
#pragma once

#include "capture/display/deferred_frame.h"
#include "capture/display/display_core.h"
#include "capture/display/mjpg_slot_decoder.h"

#include <w32/types.h>

namespace mvcam {

// One pass: for input slot 0, then 1, converts a new frame when the output
// slot of the same number was taken (or never filled), by the frame's
// subtype (YUY2, MJPG, RGB24; others are dropped). The input slot is marked
// taken in every case, also when the frame was skipped by the frame-rate
// limit, did not decode or found no buffer.
//
// MJPG frames of input slot 0 are decoded reduced as far as the view
// allows (PreviewReduction); such a frame keeps a copy of its JPEG data
// from `kept`, for a whole decode later.
void RunConversionPass(DisplayCore& core, MjpgSlotDecoder& decoder, CompressedFramePool& kept);

// How far (1, 2, 4 or 8) a width x height MJPG frame of input slot 0 is
// reduced while decoded: as far as the view allows, no further than the
// live outline search reduces it itself while outlines are searched, and
// only as far as the frame's sides and its margins stay whole reduced
// pixels (its cut and turn then are those of the whole frame, reduced).
int PreviewReduction(const DisplayCore& core, int width, int height);

// Thread procedure; `param` is a heap std::shared_ptr<DisplayCore> that the
// worker takes over. Loops with a 5 ms look at the stop event.
DWORD WINAPI ConversionWorkerMain(LPVOID param);

}  // namespace mvcam
