// A capture: the newest frame of a started slot turned into a finished
// page file, on the caller's thread.
#pragma once

#include "api/pipeline/capture_holder.h"
#include "api/settings/device_settings.h"

namespace mvcam {

// Takes the frame (from the still output when the slot runs on it, else a
// copy of the display's newest frame), then runs perspective correction
// (when on), cut page, resize, colour mode, enhancement (when on) and the
// file step. The first step that fails ends the capture with its code and
// writes nothing; -2 without a holder, -6 for an empty frame. `settings`
// is the slot's record as it stood when the capture began.
int RunCapturePipeline(CaptureHolder* holder, const wchar_t* path, const DeviceSettings& settings);

// Device 3: the document camera's composed picture (the portrait camera in
// its sub-image box, the watermark drawn in), without perspective
// correction.
int RunCombinedCapturePipeline(CaptureHolder* holder, const wchar_t* path, const DeviceSettings& settings);

}  // namespace mvcam
