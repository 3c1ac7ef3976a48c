// Questions about filters and pins asked only through their COM
// interfaces, so that filters of other libraries are walked like ours.
#pragma once

#include <w32/capture/filter.h>
#include <w32/com/com_ptr.h>

#include <vector>

namespace w32 {
namespace capture {

// The pin's category (AMPROPSETID_Pin); false when it reports none.
bool PinCategory(IPin* pin, GUID* category);
// Whether the pin carries `majortype`: its connection type when
// connected, else any type it offers. GUID_NULL matches every pin.
bool PinCarries(IPin* pin, const GUID& majortype);
bool PinConnected(IPin* pin);
ComPtr<IBaseFilter> FilterOfPin(IPin* pin);

// Calls visit(pin) on each pin of `filter` in the filter's order until it
// returns false. A filter that lists no pins has none to visit.
template <class Visit>
void ForEachPin(IBaseFilter* filter, Visit visit) {
  ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return;
  IPin* raw = nullptr;
  while (pins->Next(1, &raw, nullptr) == S_OK) {
    ComPtr<IPin> pin;
    pin.Attach(raw);
    if (!visit(pin)) return;
  }
}

// The index-th pin of `filter` in `direction` whose category and major
// type match (null: any) and, with `unconnected`, that is free.
ComPtr<IPin> FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction, const GUID* category,
                           const GUID* majortype, bool unconnected, int index);

// The filters next to `filter` across its connected pins of `direction`
// (PINDIR_OUTPUT: downstream).
std::vector<ComPtr<IBaseFilter>> NeighbourFilters(IBaseFilter* filter, PIN_DIRECTION direction);

// Every filter reachable from `filter` that way, nearest first, without
// `filter` itself.
std::vector<ComPtr<IBaseFilter>> ReachableFilters(IBaseFilter* filter, PIN_DIRECTION direction);

}  // namespace capture
}  // namespace w32
