// The eloam camera family: the eloam wrapper's steps over the outside eloam
// SDK (linked at load time), with the control's own differences. The
// control keeps one set of eloam handles for the whole module.
#pragma once

#include <w32/types.h>

#include <string>

namespace velmora {

// Creates the view in the preview window (once it is gone, again) and lists
// the devices; 0 with at least two devices, -1 otherwise.
int Dev_InitCamera(HWND preview, void* dialog);
// Camera 0 or 1 at the resolution number; -2 while a video is open, for
// another camera number, or when no video starts. `ctrl` is the attach
// function's user value.
int Dev_OpenAndSetCamera(int cameraNum, int resolutionNum, void* ctrl);
// 1 left, 2 right, 3 and 4 mirror; the SDK's answer, -1 for other types.
int Dev_SetRotate(int type);
// 0 off, 1 on, 2 and 3 view states; 0.
int Dev_SetPicDeskew(int type);
// 1 on at 128, 0 off; 0 done, -1 otherwise.
int Dev_SetThreshold(int type);
// Saves the newest frame at the control path; 0, -3 no image, -4 not saved,
// -5 no path.
int Dev_TakePic(const std::wstring& path);
// Releases the video and the view; the thumbnail strip and the device list
// stay.
void Dev_EndCamera();

}  // namespace velmora
