/*
 * Fills the structures and strings that pins and filters hand to their callers. Interface pointers
 * stored in them carry a reference that the caller must release, and strings are cut to fit or
 * allocated as task memory.
 */
#include "capture/object_info.h"

#include <w32/com/com_ptr.h>
#include <w32/com/runtime.h>

#include <cstring>
#include <cwchar>

namespace w32 {
namespace capture {

HRESULT FillPinInfo(PIN_INFO* info, IBaseFilter* filter, PIN_DIRECTION direction,
                    const std::wstring& name) {
  if (!info) return E_POINTER;
  info->pFilter = filter;
  filter->AddRef();
  info->dir = direction;
  std::wmemset(info->achName, 0, MAX_PIN_NAME);
  // Copying at most one character less than the zeroed slot always leaves a terminator, which
  // wcsncpy does not add to a cut name.
  std::wcsncpy(info->achName, name.c_str(), MAX_PIN_NAME - 1);
  return S_OK;
}

HRESULT CopyPinId(const std::wstring& name, LPWSTR* id) {
  if (!id) return E_POINTER;
  // Counts the terminator, so an empty name still allocates one character.
  size_t bytes = (name.size() + 1) * sizeof(wchar_t);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, name.c_str(), bytes);
  return S_OK;
}

HRESULT FillFilterInfo(FILTER_INFO* info, const std::wstring& name, IFilterGraph* graph) {
  std::wmemset(info->achName, 0, MAX_FILTER_NAME);
  std::wcsncpy(info->achName, name.c_str(), MAX_FILTER_NAME - 1);
  info->pGraph = graph;
  if (graph) graph->AddRef();
  return S_OK;
}

IMediaEventSink* GraphEventSink(IFilterGraph* graph) {
  if (!graph) return nullptr;
  ComPtr<IMediaEventSink> sink;
  if (FAILED(graph->QueryInterface(IID_IMediaEventSink,
                                   reinterpret_cast<void**>(sink.ReleaseAndGetAddressOf()))))
    return nullptr;
  // The local ComPtr drops its reference on return, so the caller must not release this pointer.
  return sink.Get();
}

}  // namespace capture
}  // namespace w32
