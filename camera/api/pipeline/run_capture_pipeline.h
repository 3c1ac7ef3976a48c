// A capture: the newest frame of a started slot turned into a finished
// page file, on the caller's thread.
#pragma once

#include "api/pipeline/capture_holder.h"
#include "api/settings/device_settings.h"

#include <opencv2/core.hpp>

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

// The face-tracking thread's automatic capture of a frame it already took:
// the cut-page step (for types 3 and 4 the square around the crop box on
// the face), the resize step and the file step. Runs on that thread; the
// holder's crop box and capture size are read through it. 0 when the file
// was written, else the failing step's code (-2 without a holder).
int RunFaceCapturePipeline(CaptureHolder* holder, const cv::Mat& frame, const wchar_t* path,
                           const DeviceSettings& settings);

}  // namespace mvcam
