// The answers of QueryPinInfo, QueryId and QueryFilterInfo, and the graph's
// event sink, as the layer's own filters and the push-source classes give
// them.
#pragma once

#include <w32/capture/filter.h>
#include <w32/capture/graph.h>

#include <string>

namespace w32 {
namespace capture {

// Fills `info` with a reference on `filter` and the name cut to the slot.
HRESULT FillPinInfo(PIN_INFO* info, IBaseFilter* filter, PIN_DIRECTION direction,
                    const std::wstring& name);
// The pin's id, its name, in task memory.
HRESULT CopyPinId(const std::wstring& name, LPWSTR* id);
// Fills `info` with the name cut to the slot and a reference on `graph`.
HRESULT FillFilterInfo(FILTER_INFO* info, const std::wstring& name, IFilterGraph* graph);
// The graph's event sink, unreferenced (it lives as long as the graph that
// holds the filter), or null.
IMediaEventSink* GraphEventSink(IFilterGraph* graph);

}  // namespace capture
}  // namespace w32
