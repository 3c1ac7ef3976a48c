// The session's device lists: one resolution list per slot (0 document
// camera, 1 portrait camera, 2 third camera) and the list of video input
// devices. Each list is created on first use, so "no list" and "an empty
// list" are told apart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mvcam {

constexpr int kSlotCount = 3;

// One capture size a slot offers.
struct ResolutionEntry {
  int32_t width;
  int32_t height;
  uint8_t flag;        // 1: reported by the camera and named by no built-in table
  int32_t pixelCount;  // width x height
};
using ResolutionList = std::vector<ResolutionEntry>;

// One video input device: the four characters after "vid_" and "pid_" in
// its path, upper-cased.
struct VideoDeviceEntry {
  std::wstring vid;
  std::wstring pid;
};
using VideoDeviceList = std::vector<VideoDeviceEntry>;

VideoDeviceEntry MakeVideoDeviceEntry(const std::wstring& vid, const std::wstring& pid);

class DeviceLists {
 public:
  // The slot's list, or null when it was never made (or the slot number is
  // not 0 to 2).
  ResolutionList* Resolutions(int slot) const;
  // The slot's list, made empty when missing. Slot 0 to 2.
  ResolutionList& EnsureResolutions(int slot);

  VideoDeviceList* VideoDevices() const { return videoDevices_.get(); }
  VideoDeviceList& EnsureVideoDevices();

  // Empties and frees all four lists.
  void Free();

 private:
  std::unique_ptr<ResolutionList> resolutions_[kSlotCount];
  std::unique_ptr<VideoDeviceList> videoDevices_;
};

}  // namespace mvcam
