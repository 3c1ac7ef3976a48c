// The cameras discovery knows: the ordered vendor and product id pairs of
// each slot, and how a camera's Sharpness range (and, for one class, whether
// its Gain range can be read) tells its model type.
#pragma once

#include "capture/devices/device_lists.h"

#include <cstddef>

namespace mvcam {

struct IdPair {
  const wchar_t* vid;
  const wchar_t* pid;
};

// Slot 0, 1 and 2 tables, in the order they are tried.
const IdPair* KnownCameraPairs(int slot, size_t& count);

// True when an entry has exactly these (upper-case) ids. False for an empty
// or missing list.
bool FindVideoDevice(const VideoDeviceList* list, const wchar_t* vid, const wchar_t* pid);

// The first pair of `slot`'s table present in the list; null when none is.
const IdPair* FirstKnownCamera(const VideoDeviceList* list, int slot);

// A video-processing property's range. Every value starts at -1024 so that
// a failed query matches no class.
struct PropertyRange {
  long minimum = -1024;
  long maximum = -1024;
  long step = -1024;
  long defaultValue = -1024;
  long flags = -1024;
};

// Model types by the Sharpness range; -1 when the camera fits no class.
// The document camera with Sharpness default 50 is told apart by whether
// its Gain range can be read.
int DocumentModelTypeFor(const PropertyRange& sharpness, bool gainRangeRead);
int PortraitModelTypeFor(const PropertyRange& sharpness);
int ThirdModelTypeFor(const PropertyRange& sharpness);

}  // namespace mvcam
