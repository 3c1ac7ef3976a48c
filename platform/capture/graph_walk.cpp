#include "capture/graph_walk.h"

#include <w32/capture/capture_guids.h>
#include <w32/capture/media_type.h>

#include <algorithm>
#include <deque>

namespace w32 {
namespace capture {

bool PinCategory(IPin* pin, GUID* category) {
  ComPtr<IKsPropertySet> properties;
  if (FAILED(pin->QueryInterface(IID_IKsPropertySet,
                                 reinterpret_cast<void**>(properties.ReleaseAndGetAddressOf()))))
    return false;
  DWORD returned = 0;
  return SUCCEEDED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, category,
                                   sizeof(GUID), &returned)) &&
         returned == sizeof(GUID);
}

bool PinConnected(IPin* pin) {
  ComPtr<IPin> peer;
  return SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer;
}

bool PinCarries(IPin* pin, const GUID& majortype) {
  if (IsEqualGUID(majortype, GUID_NULL)) return true;
  AM_MEDIA_TYPE connected;
  if (SUCCEEDED(pin->ConnectionMediaType(&connected))) {
    bool match = IsEqualGUID(connected.majortype, majortype);
    FreeMediaType(connected);
    return match;
  }
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) return false;
  AM_MEDIA_TYPE* type = nullptr;
  bool match = false;
  while (!match && types->Next(1, &type, nullptr) == S_OK) {
    match = IsEqualGUID(type->majortype, majortype);
    DeleteMediaType(type);
  }
  return match;
}

ComPtr<IBaseFilter> FilterOfPin(IPin* pin) {
  ComPtr<IBaseFilter> filter;
  PIN_INFO info;
  if (SUCCEEDED(pin->QueryPinInfo(&info))) filter.Attach(info.pFilter);
  return filter;
}

ComPtr<IPin> FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction, const GUID* category,
                           const GUID* majortype, bool unconnected, int index) {
  ComPtr<IPin> found;
  ForEachPin(filter, [&](const ComPtr<IPin>& pin) {
    PIN_DIRECTION dir;
    if (FAILED(pin->QueryDirection(&dir)) || dir != direction) return true;
    if (category) {
      GUID have;
      if (!PinCategory(pin.Get(), &have) || !IsEqualGUID(have, *category)) return true;
    }
    if (majortype && !PinCarries(pin.Get(), *majortype)) return true;
    if (unconnected && PinConnected(pin.Get())) return true;
    if (index-- != 0) return true;
    found = pin;
    return false;
  });
  return found;
}

std::vector<ComPtr<IBaseFilter>> NeighbourFilters(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IBaseFilter>> result;
  ForEachPin(filter, [&](const ComPtr<IPin>& pin) {
    PIN_DIRECTION dir;
    if (FAILED(pin->QueryDirection(&dir)) || dir != direction) return true;
    ComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return true;
    ComPtr<IBaseFilter> next = FilterOfPin(peer.Get());
    if (next && std::find(result.begin(), result.end(), next) == result.end())
      result.push_back(next);
    return true;
  });
  return result;
}

std::vector<ComPtr<IBaseFilter>> ReachableFilters(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IBaseFilter>> seen;
  std::deque<ComPtr<IBaseFilter>> queue{ComPtr<IBaseFilter>(filter)};
  while (!queue.empty()) {
    ComPtr<IBaseFilter> current = queue.front();
    queue.pop_front();
    for (ComPtr<IBaseFilter>& next : NeighbourFilters(current.Get(), direction)) {
      if (next.Get() == filter || std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
      seen.push_back(next);
      queue.push_back(next);
    }
  }
  return seen;
}

}  // namespace capture
}  // namespace w32
