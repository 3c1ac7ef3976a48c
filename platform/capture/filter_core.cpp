#include "capture/filter_core.h"

#include "capture/com_enum.h"
#include "capture/debug.h"
#include "capture/object_info.h"
#include "capture/pin_base.h"

#include <w32/capture/capture_errors.h>

#include <w32/com/com_ptr.h>


namespace w32 {
namespace capture {

void FilterCore::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = eventSink_.load(std::memory_order_acquire);
  TRACE("event 0x%x", static_cast<unsigned>(code));
  if (sink) sink->Notify(code, param1, param2);
}

HRESULT FilterCore::DoGetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT FilterCore::DoStop() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (State() == State_Stopped) return S_OK;
  HRESULT hr = OnStop();
  state_.store(State_Stopped, std::memory_order_release);
  return hr;
}

HRESULT FilterCore::DoPause() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  FILTER_STATE from = State();
  if (from == State_Paused) return S_OK;
  HRESULT hr = OnPause(from);
  if (FAILED(hr)) return hr;
  state_.store(State_Paused, std::memory_order_release);
  return S_OK;
}

HRESULT FilterCore::DoRun() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (State() == State_Running) return S_OK;
  if (State() == State_Stopped) {
    HRESULT hr = DoPause();
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = OnRun();
  if (FAILED(hr)) return hr;
  state_.store(State_Running, std::memory_order_release);
  return S_OK;
}

HRESULT FilterCore::DoGetState(FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = State();
  return S_OK;
}

HRESULT FilterCore::DoEnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  std::vector<ComPtr<IPin>> list;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (int i = 0; i < PinCount(); ++i) list.emplace_back(static_cast<IPin*>(PinAt(i)));
  }
  *pins = MakeComObject<InterfaceEnum<IEnumPins, IPin>>(std::move(list)).Detach();
  return S_OK;
}

HRESULT FilterCore::DoFindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (int i = 0; i < PinCount(); ++i) {
    PinBase* p = PinAt(i);
    if (p->Name() == id) {
      *pin = p;
      p->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT FilterCore::DoQueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return FillFilterInfo(info, name_, graph_);
}

HRESULT FilterCore::DoJoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  graph_ = graph;
  eventSink_.store(nullptr, std::memory_order_release);
  name_ = name ? name : L"";
  eventSink_.store(GraphEventSink(graph), std::memory_order_release);
  return S_OK;
}

}  // namespace capture
}  // namespace w32
