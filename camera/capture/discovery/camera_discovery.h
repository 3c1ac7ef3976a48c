// Which camera each slot takes: the known ids tried in table order against
// the video devices present, the model type read from the camera found,
// and for the document slot the network streamer scan when no known
// camera is attached. The video device list is filled once per session
// (again only while it is empty).
#pragma once

#include "capture/devices/device_lists.h"
#include "capture/discovery/streamer_scan.h"

#include <cstdint>

namespace mvcam {

constexpr size_t kDeviceIdChars = 5;  // four hex digits and a terminator

// Model type 100: a network streamer in the document slot.
constexpr int32_t kModelNetworkStreamer = 100;

// Always 0; the outcome is in the outputs: model type -1 and empty ids
// when no camera was found.
int FindDocumentCamera(DeviceLists& lists, int32_t& modelType, wchar_t (&vid)[kDeviceIdChars],
                       wchar_t (&pid)[kDeviceIdChars], wchar_t (&name)[kDeviceNameChars]);
int FindPortraitCamera(DeviceLists& lists, wchar_t (&vid)[kDeviceIdChars], wchar_t (&pid)[kDeviceIdChars],
                       int32_t& modelType);
int FindThirdCamera(DeviceLists& lists, wchar_t (&vid)[kDeviceIdChars], wchar_t (&pid)[kDeviceIdChars],
                    int32_t& modelType);

// The model type of the camera with these ids (-1 when it fits no class;
// the portrait and third probes answer -1 for empty ids without opening
// anything).
int ProbeDocumentModelType(const wchar_t* vid, const wchar_t* pid);
int ProbePortraitModelType(const wchar_t* vid, const wchar_t* pid);
int ProbeThirdModelType(const wchar_t* vid, const wchar_t* pid);

// Rebuild slot 0, 1, 2's resolution list from the camera's sizes and the
// slot's built-in sizes.
void BuildResolutionList(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid, int modelType, bool mjpg);
void BuildPortraitResolutionList(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid, int modelType,
                                 bool mjpg);
void BuildThirdResolutionList(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid, int modelType,
                              bool mjpg);

}  // namespace mvcam
