// Walks the system's video input devices one moniker at a time.
#pragma once

#include <w32/dshow.h>

#include <functional>
#include <string>

namespace mvcam {

struct DeviceWalk {
  // False when the walk could not be made; `step` then names the failing
  // call ("CoCreateInstance" or "CreateClassEnumerator") and `hr` its
  // result (S_FALSE for an empty category).
  bool made = false;
  const char* step = nullptr;
  HRESULT hr = S_OK;
};

// `visit` gets each device's moniker and property bag (null when the bag
// cannot be had) and returns false to end the walk.
DeviceWalk WalkVideoDevices(const std::function<bool(IMoniker*, IPropertyBag*)>& visit);

// A text property of the bag; false when it has none.
bool ReadDeviceText(IPropertyBag* bag, const wchar_t* name, std::wstring* value);

}  // namespace mvcam
