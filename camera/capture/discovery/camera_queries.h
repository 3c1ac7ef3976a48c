// What discovery asks of the cameras attached now. Each query builds a
// temporary camera object bound to the device by its ids and destroys it
// before returning, so every call costs one open of the device. Empty ids
// name no device: the queries then answer nothing.
#pragma once

#include "capture/devices/device_lists.h"
#include "capture/discovery/known_cameras.h"

namespace mvcam {

// Video-processing properties the model probes read.
constexpr long kPropertySharpness = 4;
constexpr long kPropertyGain = 9;

// Replaces the list's contents with the video input devices present now, in
// the order the system lists them; empty when they cannot be listed.
void EnumerateVideoDevices(VideoDeviceList& list);

// The camera's Sharpness range (every value -1024 when it cannot be read)
// and whether its Gain range can be read; one open of the device.
struct ModelProbe {
  PropertyRange sharpness;
  bool gainRangeRead = false;
};
ModelProbe ProbeCameraRanges(const wchar_t* vid, const wchar_t* pid);

// Whether the camera offers MJPG among its pixel formats.
bool HasMjpgFormat(const wchar_t* vid, const wchar_t* pid);
// Whether the camera has a still-image output with a stream configuration.
bool HasStillPin(const wchar_t* vid, const wchar_t* pid);

// Empties the list and fills it with the capture sizes the camera offers in
// the chosen pixel format (MJPG when `mjpg`, else YUY2), each size once
// (AddReportedResolution).
void ReadDeviceResolutions(ResolutionList& list, const wchar_t* vid, const wchar_t* pid, bool mjpg);

}  // namespace mvcam
