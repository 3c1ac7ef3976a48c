// The display's drawing worker: crops, turns and marks the converted
// frames and hands them synchronously to the display window.
#pragma once

#include "capture/display/display_core.h"
#include "capture/display/frame_pool.h"
#include "capture/display/mjpg_slot_decoder.h"
#include "capture/handoff/bgr24_data.h"
#include "capture/outline/live_outlines.h"

#include <w32/types.h>

namespace mvcam {

// What the worker keeps from pass to pass.
struct DrawingBuffers {
  FramePool frames;     // the kept frames, handed to the window
  CBGR24Data marked;    // the picture with the outlines drawn, when it
                        // cannot be drawn in the slot's own buffer
  CBGR24Data subImage;  // the newest frame of output slot 1
  LiveOutlines outlines{LiveOutlines::Mode::kBackground};  // searched beside the drawing, never waited for
  MjpgSlotDecoder decoder;  // for a reduced frame whose margins changed meanwhile
};

// One pass: a new frame of output slot 0 goes through the margins and the
// rotation, gets its outlines searched and drawn when outline mode or
// outline drawing is on, and reaches the window as 1131; a new frame of
// output slot 1 reaches it as 1124. A frame the conversion worker decoded
// reduced is cut, turned, searched and marked reduced, shown so, and
// handed on compressed for the window to decode whole when asked.
void RunDrawingPass(DisplayCore& core, DrawingBuffers& buffers);

// Thread procedure; `param` is a heap std::shared_ptr<DisplayCore> that the
// worker takes over. Loops with a 5 ms look at the stop event.
DWORD WINAPI DrawingWorkerMain(LPVOID param);

}  // namespace mvcam
