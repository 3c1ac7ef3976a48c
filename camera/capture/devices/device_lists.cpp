/*
 * Creates the lists on demand and owns them, so pointers and references handed out dangle once
 * Free has run.
 */
#include "capture/devices/device_lists.h"

namespace mvcam {

VideoDeviceEntry MakeVideoDeviceEntry(const std::wstring& vid, const std::wstring& pid) { return {vid, pid}; }

ResolutionList* DeviceLists::Resolutions(int slot) const {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return resolutions_[slot].get();
}

// The slot is not range-checked here, unlike in Resolutions; BuildSlotResolutionList checks it
// before calling.
ResolutionList& DeviceLists::EnsureResolutions(int slot) {
  std::unique_ptr<ResolutionList>& list = resolutions_[slot];
  if (!list) list = std::make_unique<ResolutionList>();
  return *list;
}

VideoDeviceList& DeviceLists::EnsureVideoDevices() {
  if (!videoDevices_) videoDevices_ = std::make_unique<VideoDeviceList>();
  return *videoDevices_;
}

void DeviceLists::Free() {
  for (auto& list : resolutions_) list.reset();
  videoDevices_.reset();
}

}  // namespace mvcam
