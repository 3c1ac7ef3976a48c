// The camera-library camera family: the control's small steps over the
// camera library's M_ functions, linked directly. The library paints its own
// preview into the preview control's window.
#pragma once

#include <w32/types.h>

namespace velmora {

// The windows the steps paint into and invalidate: the child dialog and its
// preview control 207 (either may be null).
struct KrWindows {
  HWND dialog = nullptr;
  HWND preview = nullptr;
};

// The slot every setting, capture, stop and rotation goes to: 0 the
// document camera, 1 the portrait camera. The library's session is one per
// process, and so is this.
int KrCameraSlot();

// 0; -1 the session could not be made; -2 fewer than two slots.
int KR_Open();
// Sets the capture size of the document camera (number 0) to entry 4 of its
// resolution list, of the portrait camera (1) to entry 0 of its list; other
// numbers, and an entry the list lacks, set nothing. Failures are logged.
void VM_SetResolution(int cameraNum, int resolutionNum);
// Starts the slot in the preview window; 0, -3 when it does not start.
int VM_Start(int cameraNum, const KrWindows& windows);
// Stops the current slot and ends the session; 0, -1 when the stop failed.
int KR_Close(const KrWindows& windows);
// Ends the session; 0.
int KR_Release();
// Slot 0 to slot 1 and back; 0 (also for another slot, which stays); -1
// the stop failed; -2 the other slot did not start (the old one stays
// stopped).
int KR_ChangeCamera(const KrWindows& windows);
// 1 turns left, 2 right, anything else passes 0 and keeps the angle; 0.
int KR_SetAngle(int type, const KrWindows& windows);
// Types outside 0..2 become 0; 0, -1 refused.
int KR_SetCutPage(int type);
// 0, -1 refused.
int KR_SetColorMode(int mode);
// `path` is the 8-bit form of a control path; 0, -1 nothing written.
int KR_TakePic(const char* path);

// The next angle of a turn: 1 left, 2 right; `angle` for any other type.
int TurnedAngle(int angle, int type);

}  // namespace velmora
