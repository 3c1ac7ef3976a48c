// Starting and stopping slots: the checks, the start attempts with their
// fallback between pixel formats and the still output, and the combined
// device 3.
#include "api/frame/error_codes.h"
#include "api/frame/receiver_window.h"
#include "api/session/session.h"
#include "api/session/window_rect.h"
#include "capture/discovery/camera_discovery.h"
#include "capture/holder/frame_source_factory.h"

#include <w32/user.h>

namespace mvcam {

namespace {

constexpr int kStartAttempts = 5;
constexpr int kNoCameraCode[kSlotCount] = {err::kNoDocumentCamera, err::kNoPortraitCamera, err::kNoThirdCamera};
// Device 3 runs the document camera at this size with the portrait camera
// in a box of this size.
constexpr int kCombinedWidth = 1600;
constexpr int kCombinedHeight = 1200;
constexpr RECT kSubImageBox = {0, 0, 640, 480};

bool RightAngle(int angle) { return angle == 0 || angle == 90 || angle == 180 || angle == 270; }

// The network streamer that the scan found for the document slot is
// reached through the streamer source by its address; every other camera
// through the USB source by its ids.
bool IsStreamer(int slot, const DeviceSettings& s) { return slot == 0 && s.modelType == kModelNetworkStreamer; }
int SourceKindOf(int slot, const DeviceSettings& s) {
  return IsStreamer(slot, s) ? kStreamerSource : kUsbCameraSource;
}

}  // namespace

int CMVCameraInterfacePrivate::StartSlot(int device, HWND window) {
  if (device >= 0 && device < kSlotCount) return StartCamera(device, window);
  if (device == 3) return StartCombined(window);
  return err::kBadDevice;
}

int CMVCameraInterfacePrivate::PrepareStart(int slot, HWND window) {
  DeviceSettings& s = settings_[slot];
  if (s.state == kSlotStarted && s.window == window) return err::kAlreadyStarted;
  if (s.state == kSlotNoCamera) return kNoCameraCode[slot];
  // Two slots never share a window, not even the null one.
  for (int other = 0; other < kSlotCount; ++other) {
    if (other == slot) continue;
    const DeviceSettings& o = settings_[other];
    if (o.modelType != -1 && o.state == kSlotStarted && o.window == window) return err::kWindowInUse;
  }
  // A new discovery may have found another kind of camera for the slot
  // while its holder kept running.
  // A start inside a window after one without (or the other way round)
  // needs the other kind of display: the holder is built again.
  const int kind = SourceKindOf(slot, s);
  const int displayMode = window ? 0 : 1;
  if (holders_[slot] && (holders_[slot]->SourceKind() != kind || holderDisplayMode_[slot] != displayMode))
    StopSlot(slot);
  if (!holders_[slot]) {
    holders_[slot] = CreateSlotHolder(displayMode, kind);
    if (!holders_[slot]) {
      s.state = kSlotStartFailed;
      return err::kStartFailed;
    }
    holderDisplayMode_[slot] = displayMode;
  }
  return err::kOk;
}

int CMVCameraInterfacePrivate::StartCamera(int slot, HWND window) {
  int code = PrepareStart(slot, window);
  if (code != err::kOk) return code;
  DeviceSettings& s = settings_[slot];
  code = SetSlotResolution(slot, s.width, s.height);
  if (code != err::kOk) return code;
  holders_[slot]->SetPreferMjpg(s.preferMjpg && s.mjpgOffered ? 1 : 0);
  code = RunStartAttempts(slot, window, s.preferMjpg);
  if (code != err::kOk) return code;
  FinishStart(slot, window);
  return err::kOk;
}

int CMVCameraInterfacePrivate::StartCombined(HWND window) {
  int code = PrepareStart(0, window);
  if (code != err::kOk) return code;
  if (settings_[1].state == kSlotNoCamera) return err::kNoPortraitCamera;
  DeviceSettings& s = settings_[0];
  SlotHolder& holder = *holders_[0];
  s.width = kCombinedWidth;
  s.height = kCombinedHeight;
  holder.SetSourceResolution(kCombinedWidth, kCombinedHeight);
  holder.SetPreferMjpg(s.mjpgOffered ? 1 : 0);
  code = RunStartAttempts(0, window, true);
  if (code != err::kOk) return code;
  FinishStart(0, window);
  if (holder.StartSubImageSource(settings_[1].vid, settings_[1].pid, kSubImageBox) < 0) return err::kSubImageFailed;
  settings_[1].state = kSlotStarted;
  portraitInSubImage_ = true;
  return err::kOk;
}

int CMVCameraInterfacePrivate::RunStartAttempts(int slot, HWND window, bool retries) {
  DeviceSettings& s = settings_[slot];
  SlotHolder& holder = *holders_[slot];
  holder.EnsureFrameSource();
  s.stillPinChosen = false;
  // The slot's workers stop before its display is replaced; the cut-page
  // type starts face tracking again once the slot runs.
  recognition_->StopWorkersOf(slot, [] { DispatchPendingMessages(); });
  const RECT rect = window ? WindowClientRect(window) : RECT{0, 0, 0, 0};
  const wchar_t* id1 = IsStreamer(slot, s) ? s.name : s.vid;
  for (int attempt = 1;; ++attempt) {
    int started;
    {
      // The page-change thread takes no frame while slot 0's display is
      // being replaced.
      std::unique_lock<std::mutex> held;
      if (slot == 0 && pageDetect_) held = pageDetect_->HoldFrames([] { DispatchPendingMessages(); });
      started = holder.Start(window, id1, s.pid, s.stillPinChosen, rect);
    }
    if (!window) holder.HideOwnWindow();
    if (started >= 0 && holder.HasFrameSource() && holder.RunSourceDroppingIdleSubImage()) return err::kOk;
    if (!retries || attempt == kStartAttempts) {
      s.state = kSlotStartFailed;
      return err::kStartFailed;
    }
    StartFallbackStep(slot);
  }
}

// Walks (MJPG chosen, still output chosen) through (0,0) -> (0,1) -> (1,1)
// -> (1,0) -> (0,0), skipping what the camera does not offer.
void CMVCameraInterfacePrivate::StartFallbackStep(int slot) {
  DeviceSettings& s = settings_[slot];
  SlotHolder& holder = *holders_[slot];
  holder.EnsureFrameSource();
  if (!s.mjpgChosen && !s.stillPinChosen) {
    s.stillPinChosen = s.stillPinOffered;
  } else if (!s.mjpgChosen && s.stillPinChosen) {
    if (s.mjpgOffered) {
      s.mjpgChosen = true;
      holder.SetPreferMjpg(1);
    }
  } else if (s.mjpgChosen && s.stillPinChosen) {
    s.stillPinChosen = false;
  } else {
    s.mjpgChosen = false;
    holder.SetPreferMjpg(0);
  }
}

void CMVCameraInterfacePrivate::FinishStart(int slot, HWND window) {
  DeviceSettings& s = settings_[slot];
  s.window = window;
  s.state = kSlotStarted;
  SetSlotCutPageType(slot, s.cutPageType);
  if (RightAngle(s.angle)) holders_[slot]->SetAngle(s.angle);
  SetReceiverWindow(window);
  UpdateHotKeyHook();
}

int CMVCameraInterfacePrivate::StopSlot(int device) {
  if (device < 0 || device > 3) return err::kBadDevice;
  const int slot = device == 3 ? 0 : device;
  DeviceSettings& s = settings_[slot];
  // A running recording is closed first; its result does not matter here.
  if (s.state == kSlotRecording) StopSlotRecording(slot);
  if (slot == 0) StopPageDetection();
  StopFaceTracking();
  if (slot == 0) {
    if (SlotHolder* holder = holders_[0].get())
      if (holder->HasFrameSource()) holder->StopSources();
    // The portrait camera of device 3 ran inside slot 0's holder and is
    // gone with it.
    if (portraitInSubImage_) {
      portraitInSubImage_ = false;
      DeviceSettings& portrait = settings_[1];
      if (!holders_[1] && portrait.state == kSlotStarted) portrait.state = kSlotNotStarted;
    }
  }
  ReleaseHolder(slot);
  s.window = nullptr;
  toldPreviewWidth_[slot] = toldPreviewHeight_[slot] = 0;
  // A slot without a camera stays without one.
  if (s.state != kSlotNoCamera) s.state = kSlotNotStarted;
  return err::kOk;
}

bool CMVCameraInterfacePrivate::HasDisplayInCallersWindow() const {
  // A window gone with its thread (at exit) holds no display to release
  // there.
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (holders_[slot] && holderDisplayMode_[slot] == 0 && IsWindow(settings_[slot].window)) return true;
  return false;
}

void CMVCameraInterfacePrivate::ReleaseHolder(int slot) {
  recognition_->StopWorkersOf(slot, [] { DispatchPendingMessages(); });
  holders_[slot].reset();
}

}  // namespace mvcam
