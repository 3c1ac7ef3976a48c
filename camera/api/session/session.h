// The camera library's session: one per process, from the first
// M_InitDevice to M_ReleaseDevice. It keeps the three slots' settings (0
// document camera, 1 portrait camera, 2 third camera), the device lists and
// the holders of the started slots. Device number 3 is the document camera
// with the portrait camera in its sub-image box. All operations run on the
// caller's thread; the exports are called from one thread at a time, so
// the session takes no lock. Operations answer 0 or an error code of the
// library (api/frame/error_codes.h).
#pragma once

#include "api/face/window_notifier.h"
#include "api/frame/receiver_window.h"
#include "api/hotkey/hot_key.h"
#include "api/multipage/multipage_list.h"
#include "api/pagechange/page_change_detector.h"
#include "api/recognition/recognition_bridges.h"
#include "api/session/slot_holder.h"
#include "api/settings/device_settings.h"
#include "capture/devices/device_lists.h"

#include <memory>
#include <string>
#include <vector>

namespace mvcam {

class CMVCameraInterfacePrivate {
 public:
  // Every slot reset to its defaults; the device lists made empty.
  CMVCameraInterfacePrivate();
  // Releases the holders of slots 0, 1 and 2 in that order, then the lists.
  ~CMVCameraInterfacePrivate();
  CMVCameraInterfacePrivate(const CMVCameraInterfacePrivate&) = delete;
  CMVCameraInterfacePrivate& operator=(const CMVCameraInterfacePrivate&) = delete;

  // Slot 0 to 2.
  DeviceSettings& Settings(int slot) { return settings_[slot]; }
  const DeviceSettings& Settings(int slot) const { return settings_[slot]; }
  SlotHolder* Holder(int slot) const { return holders_[slot].get(); }
  DeviceLists* Lists() const { return lists_.get(); }
  // The outside recognition libraries and their worker threads.
  RecognitionBridges& Recognition() { return *recognition_; }
  // Where worker threads send the notification messages: the receiver
  // window of the moment.
  Notifier* Notifications() { return &notifier_; }
  // The paths that M_MakeMultiPageFile collects; empty at first.
  MultiPageList& PageList() { return pageList_; }

  // Which camera each slot has: 0 found; 101, 103, 104 none for slot 0, 1,
  // 2; -10 without device lists. A started slot counts as not started
  // afterwards while its holder keeps running.
  int DiscoverDocumentSlot();
  int DiscoverPortraitSlot();
  int DiscoverThirdSlot();

  // Starts device 0 to 3 with the caller's window, or without one (a
  // hidden preview window of the library's own). 100: already started
  // with this window.
  int StartSlot(int device, HWND window);
  // Stops device 0 to 3 (3 stops slot 0); a slot not started stops too.
  int StopSlot(int device);

  // The capture size chosen for a requested size (0, 1, 2: document,
  // portrait, third camera).
  int SetDocumentResolution(int width, int height);
  int SetPortraitResolution(int width, int height);
  int SetThirdResolution(int width, int height);
  // Entry `index` of the slot's resolution list, or the slot's size for
  // index -1. The list is rebuilt first when missing or empty.
  int GetSlotResolution(int device, int index, int32_t& width, int32_t& height);
  // The number of entries (a count, or -1 / -10).
  int GetSlotResolutionCount(int device);

  int SetSlotCutPageType(int device, int type);
  int SetSlotColorMode(int device, int mode);
  int SetSlotAngle(int device, int angle);
  // The crop box of the slot named by the standard interface's current
  // device index.
  int SetCurrentCropRect(int left, int top, int width, int height);
  // The size of the picture CopyPreviewImage delivers for the current slot:
  // the newest frame as the display holds it (turned by the slot's angle),
  // else what the camera delivers, else the slot's size. 0 x 0 when the
  // index names no slot. The answer is kept as what the caller was told.
  void PreviewSize(int32_t& width, int32_t& height);
  // The current slot's newest frame as 24-bit BGR rows, bottom row first
  // (a bottom-up bitmap, as callers of the interface paint it), its
  // size into `width` and `height` (when not null). Once the caller has
  // been told a size (PreviewSize), a frame of another size is refused
  // (602) rather than copied cut or sheared into a buffer made for the old
  // one, and no more than that size is ever written.
  int CopyPreviewImage(unsigned char* buffer, int32_t* width = nullptr, int32_t* height = nullptr);

  // 0 without a document camera, else 1 plus one for each other slot with
  // a camera.
  int DeviceCount() const;

  // Recording of device 0 to 3 (3 records slot 0) into an ASF file: the
  // slot's state goes from started (0) to recording (1) and back. Codes of
  // the recording exports (900 to 1001, -1, -2, 601).
  int StartSlotRecording(int device, const wchar_t* path);
  int StopSlotRecording(int device);

  // Page-change detection on the document camera (device 0 or 3): action 0
  // stops it (0), 1 starts it at `rate` checks a second (0, or -9), 2 reads
  // its status (-1 to 2); -1 for another device, -2 when slot 0 is not
  // started, -9 for another action.
  int DetectDocPage(int device, int action, int rate);

  // Moves the display of every started slot to (x, y), width x height.
  // Whether a started slot's display lives in a caller's window that is
  // still there.
  bool HasDisplayInCallersWindow() const;
  // -4 for a rectangle with a negative side or an edge beyond int.
  int ResizeVideo(int x, int y, int width, int height);
  // Installs the shortcut hook while there is a receiver window and
  // removes it while there is none; called whenever the receiver changes.
  void UpdateHotKeyHook();

  // The text of the last successful M_EncodeBase64; null before.
  std::unique_ptr<std::string>& Base64Text() { return base64Text_; }
  // The last barcode reading: type name and text of each symbol, in pairs.
  std::vector<std::string>& BarcodeResults() { return barcodeResults_; }

 private:
  int DiscoverSlot(int slot);
  int SetSlotResolution(int slot, int width, int height);
  int SetCameraResolution(int slot, int width, int height);
  int StartCamera(int slot, HWND window);
  int StartCombined(HWND window);
  // Checks 1 to 4 of a start: 0 to go on, else the start's result.
  int PrepareStart(int slot, HWND window);
  int RunStartAttempts(int slot, HWND window, bool retries);
  void StartFallbackStep(int slot);
  void FinishStart(int slot, HWND window);
  void ReleaseHolder(int slot);
  void StopPageDetection();
  bool StartFaceTracking(int slot);
  void StopFaceTracking();

  DeviceSettings settings_[kSlotCount];
  std::unique_ptr<DeviceLists> lists_;
  std::unique_ptr<SlotHolder> holders_[kSlotCount];
  // Per slot, the display mode its holder was made with (0 inside the
  // caller's window, 1 a window of the library's own).
  int holderDisplayMode_[kSlotCount] = {};
  // Per slot, the preview size last told to the caller (PreviewSize); 0
  // before and after the slot stops.
  int32_t toldPreviewWidth_[kSlotCount] = {}, toldPreviewHeight_[kSlotCount] = {};
  WindowNotifier notifier_{&ReceiverWindow};
  // Its workers read the holders: stopped before any holder goes.
  std::unique_ptr<RecognitionBridges> recognition_;
  // Slot 1 runs as the sub-image of slot 0's holder (device 3).
  bool portraitInSubImage_ = false;
  // Face tracking also captures the face to a file (cut-page type 4).
  bool faceCapture_ = false;
  // Reads slot 0's holder: stopped before that holder goes. Made by the
  // first start of the detection.
  std::unique_ptr<PageChangeDetector> pageDetect_;
  std::unique_ptr<std::string> base64Text_;
  std::vector<std::string> barcodeResults_;
  HotKeyHook hotKeys_{&ReceiverWindow};
  MultiPageList pageList_;
};

}  // namespace mvcam
