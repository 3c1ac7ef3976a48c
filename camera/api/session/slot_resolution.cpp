// The capture size of each slot: chosen from the slot's resolution list and
// asked of the camera when the slot has a holder.
#include "api/frame/error_codes.h"
#include "api/session/resolution_walk.h"
#include "api/session/session.h"
#include "capture/devices/resolution_tables.h"
#include "capture/discovery/camera_discovery.h"

namespace mvcam {

namespace {

// Model types that take the requested size as it is and read back what
// the camera made of it.
bool DocumentDirectPath(int modelType) { return modelType >= 301 && modelType <= 303; }
bool CameraDirectPath(int slot, int modelType) { return modelType == (slot == 1 ? 100 : 101); }

// The slot's size before a change, put back when the camera refuses it.
class KeptSize {
 public:
  explicit KeptSize(DeviceSettings& s) : s_(s), width_(s.width), height_(s.height) {}
  int Restore(int code) {
    s_.width = width_;
    s_.height = height_;
    return code;
  }

 private:
  DeviceSettings& s_;
  int32_t width_, height_;
};

}  // namespace

int CMVCameraInterfacePrivate::SetSlotResolution(int slot, int width, int height) {
  switch (slot) {
    case 0:
      return SetDocumentResolution(width, height);
    case 1:
      return SetPortraitResolution(width, height);
    default:
      return SetThirdResolution(width, height);
  }
}

int CMVCameraInterfacePrivate::SetDocumentResolution(int width, int height) {
  DeviceSettings& s = settings_[0];
  const bool direct = DocumentDirectPath(s.modelType);
  // A size the camera does not take leaves the slot's size as it was.
  KeptSize kept(s);
  FrameSize source;
  if (direct) {
    s.width = width;
    s.height = height;
  } else {
    if (!lists_) return err::kNoDeviceLists;
    ResolutionChoice choice = WalkDocumentResolutions(lists_->Resolutions(0), width, height);
    s.width = choice.stored.width;
    s.height = choice.stored.height;
    source = choice.source;
  }
  if (SlotHolder* holder = holders_[0].get()) {
    if (holder->SetSourceResolution(source.width, source.height) < 0) return kept.Restore(err::kResolutionRefused);
    if (s.window && !holder->Run()) return kept.Restore(err::kResolutionRefused);
    if (direct) holder->GetResolution(s.width, s.height);
  }
  return err::kOk;
}

int CMVCameraInterfacePrivate::SetPortraitResolution(int width, int height) {
  return SetCameraResolution(1, width, height);
}

int CMVCameraInterfacePrivate::SetThirdResolution(int width, int height) {
  return SetCameraResolution(2, width, height);
}

// The portrait and third cameras keep the chosen entry and ask the camera
// for what they keep.
int CMVCameraInterfacePrivate::SetCameraResolution(int slot, int width, int height) {
  DeviceSettings& s = settings_[slot];
  const bool direct = CameraDirectPath(slot, s.modelType);
  KeptSize kept(s);
  if (direct) {
    s.width = width;
    s.height = height;
  } else {
    if (!lists_) return err::kNoDeviceLists;
    ResolutionChoice choice = WalkCameraResolutions(lists_->Resolutions(slot), width, height);
    if (choice.listed) {
      s.width = choice.stored.width;
      s.height = choice.stored.height;
    }
  }
  if (SlotHolder* holder = holders_[slot].get()) {
    if (holder->SetSourceResolution(s.width, s.height) < 0) return kept.Restore(err::kResolutionRefused + slot);
    if (s.window && !holder->Run()) return kept.Restore(err::kResolutionRefused + slot);
    if (direct) holder->GetResolution(s.width, s.height);
  }
  return err::kOk;
}

namespace {

// The slot's list, rebuilt from the camera when missing or empty.
const ResolutionList* SlotList(DeviceLists& lists, int slot, const DeviceSettings& s) {
  const ResolutionList* list = lists.Resolutions(slot);
  if (list && !list->empty()) return list;
  switch (slot) {
    case 0:
      BuildResolutionList(lists, s.vid, s.pid, s.modelType, s.mjpgChosen);
      break;
    case 1:
      BuildPortraitResolutionList(lists, s.vid, s.pid, s.modelType, s.mjpgChosen);
      break;
    default:
      BuildThirdResolutionList(lists, s.vid, s.pid, s.modelType, s.mjpgChosen);
      break;
  }
  return lists.Resolutions(slot);
}

}  // namespace

int CMVCameraInterfacePrivate::GetSlotResolution(int device, int index, int32_t& width, int32_t& height) {
  if (device < 0 || device >= kSlotCount) return err::kBadDevice;
  const DeviceSettings& s = settings_[device];
  if (index == -1) {
    width = s.width;
    height = s.height;
    return err::kOk;
  }
  if (!lists_) return err::kNoDeviceLists;
  SlotList(*lists_, device, s);
  using Getter = bool (*)(const DeviceLists&, int, uint8_t&, int32_t&, int32_t&, int32_t&);
  static const Getter kGetters[kSlotCount] = {GetResolutionListEntry, GetPortraitResolutionListEntry,
                                              GetThirdResolutionListEntry};
  uint8_t flag = 0;
  int32_t w = 0, h = 0, count = 0;
  if (!kGetters[device](*lists_, index, flag, w, h, count)) return err::kNoResolutionEntry + device;
  width = w;
  height = h;
  return err::kOk;
}

int CMVCameraInterfacePrivate::GetSlotResolutionCount(int device) {
  if (device < 0 || device >= kSlotCount) return err::kBadDevice;
  if (!lists_) return err::kNoDeviceLists;
  const ResolutionList* list = SlotList(*lists_, device, settings_[device]);
  return list ? static_cast<int>(list->size()) : 0;
}

}  // namespace mvcam
