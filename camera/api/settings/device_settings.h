// The settings record of one camera slot: what discovery found, the capture
// size, the slot's state and the capture settings. Copied whole, by value,
// into every capture and worker, so a change made meanwhile does not reach
// them.
#pragma once

#include <w32/types.h>

#include <cstdint>

namespace mvcam {

// Slot states.
constexpr int32_t kSlotNoCamera = -5;
constexpr int32_t kSlotNotStarted = -4;
constexpr int32_t kSlotStartFailed = -2;
constexpr int32_t kSlotStarted = 0;
constexpr int32_t kSlotRecording = 1;

struct DeviceSettings {
  int32_t modelType;     // camera class from discovery; -1 no camera
  wchar_t vid[5];        // USB vendor id, four upper-case hex digits
  wchar_t pid[5];        // USB product id
  wchar_t name[16];      // address of a network streamer (slot 0), else empty
  HWND window;           // the window the slot was started with
  int32_t width;         // capture size in pixels
  int32_t height;
  int32_t xDpi;          // resolution written into image files
  int32_t yDpi;
  bool mjpgOffered;      // the camera offers MJPG
  bool mjpgChosen;       // the start fallback switched MJPG on
  bool stillPinOffered;  // the camera has a still-image pin
  bool stillPinChosen;   // the slot runs on its still pin (reset at every start)
  int32_t angle;         // rotation in degrees: 0, 90, 180, 270
  RECT savedCropBox;     // the crop box kept while away from cut-page type 2
  int32_t state;         // kSlot... above
  int32_t colorMode;     // 0 colour, 1 grey, 2 black-and-white
  int32_t cutPageType;   // 0 none, 1 outline, 2 crop box, 3 and 4 square by face
  int32_t cutMargin;     // margin of the automatic cut, -20 to 20
  int32_t jpegQuality;   // 10 to 100
  int32_t enhance;       // 1: colour enhancement
  uint8_t perspective;   // 1: perspective correction
  bool preferMjpg;       // start in MJPG when offered, and allow the fallback
};

// Gives the record exactly its defaults.
void ResetDeviceSettings(DeviceSettings& settings);

}  // namespace mvcam
