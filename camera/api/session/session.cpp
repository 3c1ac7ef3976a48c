// The session's life, slot discovery and the slot values that need no
// camera.
#include "api/session/session.h"

#include "api/frame/error_codes.h"
#include "api/outside/library_folder.h"
#include "api/tempfiles/temp_pictures.h"
#include "capture/devices/resolution_tables.h"
#include "capture/discovery/camera_discovery.h"
#include "capture/discovery/camera_queries.h"

namespace mvcam {

namespace {

constexpr int kNoCameraCode[kSlotCount] = {err::kNoDocumentCamera, err::kNoPortraitCamera, err::kNoThirdCamera};

}  // namespace

CMVCameraInterfacePrivate::CMVCameraInterfacePrivate()
    : lists_(std::make_unique<DeviceLists>()),
      recognition_(std::make_unique<RecognitionBridges>(LibraryFolder())) {
  for (DeviceSettings& s : settings_) ResetDeviceSettings(s);
  UpdateHotKeyHook();
}

CMVCameraInterfacePrivate::~CMVCameraInterfacePrivate() {
  recognition_->StopWorkers([] { DispatchPendingMessages(); });
  StopPageDetection();
  pageDetect_.reset();
  for (int slot = 0; slot < kSlotCount; ++slot) ReleaseHolder(slot);
  base64Text_.reset();
  if (lists_) lists_->Free();
  CleanUpTempPictures();
  hotKeys_.Remove();
}

int CMVCameraInterfacePrivate::DiscoverDocumentSlot() { return DiscoverSlot(0); }
int CMVCameraInterfacePrivate::DiscoverPortraitSlot() { return DiscoverSlot(1); }
int CMVCameraInterfacePrivate::DiscoverThirdSlot() { return DiscoverSlot(2); }

int CMVCameraInterfacePrivate::DiscoverSlot(int slot) {
  if (!lists_) return err::kNoDeviceLists;
  DeviceSettings& s = settings_[slot];
  int found;
  switch (slot) {
    case 0:
      found = FindDocumentCamera(*lists_, s.modelType, s.vid, s.pid, s.name);
      break;
    case 1:
      found = FindPortraitCamera(*lists_, s.vid, s.pid, s.modelType);
      break;
    default:
      found = FindThirdCamera(*lists_, s.vid, s.pid, s.modelType);
      break;
  }
  if (found != 0 || s.modelType == -1) {
    s.state = kSlotNoCamera;
    return kNoCameraCode[slot];
  }
  // The defaults are read before the list is rebuilt: a default taken from
  // entry 0 sees the list of an earlier build, or none.
  if (slot == 0)
    GetDocumentCameraDefaults(*lists_, s.modelType, s.vid, s.pid, s.width, s.height, s.xDpi, s.yDpi);
  else
    GetCameraDefaults(s.modelType, s.width, s.height, *lists_);
  s.state = kSlotNotStarted;
  s.mjpgOffered = HasMjpgFormat(s.vid, s.pid);
  s.stillPinOffered = HasStillPin(s.vid, s.pid);
  switch (slot) {
    case 0:
      BuildResolutionList(*lists_, s.vid, s.pid, s.modelType, s.mjpgOffered);
      break;
    case 1:
      BuildPortraitResolutionList(*lists_, s.vid, s.pid, s.modelType, s.mjpgOffered);
      break;
    default:
      BuildThirdResolutionList(*lists_, s.vid, s.pid, s.modelType, s.mjpgOffered);
      break;
  }
  return err::kOk;
}

int CMVCameraInterfacePrivate::SetSlotColorMode(int device, int mode) {
  if (device < 0 || device >= kSlotCount) return err::kBadDevice;
  // A mode outside colour, grey and black-and-white would only make the
  // next capture fail: refused as the other image settings out of range.
  if (mode < 0 || mode > 2) return err::kBadImageProperty;
  settings_[device].colorMode = mode;
  return err::kOk;
}

int CMVCameraInterfacePrivate::DeviceCount() const {
  if (settings_[0].modelType == -1) return 0;
  int count = 1;
  for (int slot = 1; slot < kSlotCount; ++slot)
    if (settings_[slot].modelType != -1) ++count;
  return count;
}

}  // namespace mvcam
