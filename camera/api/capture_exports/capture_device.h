// A capture of a session's device: the slot's holder and a copy of its
// settings handed to the capture pipeline.
#pragma once

namespace mvcam {

class CMVCameraInterfacePrivate;

// Device 0, 1, 2: that slot; device 3: slot 0's composed picture (with the
// portrait camera in its sub-image box). 0, or -1 for another device, or a
// code of the pipeline (-2 when the slot is not started).
int CaptureDevice(CMVCameraInterfacePrivate& session, int device, const wchar_t* path);

}  // namespace mvcam
