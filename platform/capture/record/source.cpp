// CSource: the filter side of the push-source classes.
#include "capture/com_enum.h"
#include "capture/debug.h"
#include "capture/object_info.h"

#include <w32/capture/source_filter.h>

#include <algorithm>

using Guard = std::lock_guard<std::recursive_mutex>;

CSource::CSource(LPCWSTR, IUnknown*, REFCLSID clsid, HRESULT*) : clsid_(clsid) {}

CSource::CSource(LPCWSTR, IUnknown*, REFCLSID clsid) : clsid_(clsid) {}

CSource::~CSource() {
  // Pins left by the derived filter go with it; each removes itself.
  while (!pins_.empty()) delete pins_.back();
}

void* CSource::QueryExtra(REFIID riid) {
  // IBaseFilter derives from both interfaces, so its pointer serves for either.
  if (IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IPersist))
    return static_cast<IBaseFilter*>(this);
  return nullptr;
}

FILTER_STATE CSource::State() const {
  auto* self = const_cast<CSource*>(this);
  Guard lock(self->stateLock_);
  return state_;
}

int CSource::GetPinCount() {
  Guard lock(stateLock_);
  return static_cast<int>(pins_.size());
}

CSourceStream* CSource::GetPin(int index) {
  Guard lock(stateLock_);
  if (index < 0 || static_cast<size_t>(index) >= pins_.size()) return nullptr;
  return pins_[static_cast<size_t>(index)];
}

HRESULT CSource::AddPin(CSourceStream* pin) {
  if (!pin) return E_POINTER;
  Guard lock(stateLock_);
  // Held as a plain pointer: a pin's AddRef counts on the filter, so a reference here would keep
  // the filter alive forever.
  pins_.push_back(pin);
  return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pin) {
  Guard lock(stateLock_);
  auto it = std::find(pins_.begin(), pins_.end(), pin);
  // A pin that isn't listed is no error, merely S_FALSE.
  if (it == pins_.end()) return S_FALSE;
  pins_.erase(it);
  return S_OK;
}

HRESULT CSource::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  // Not under the state lock: a streaming thread reports while Stop waits
  // for it with the lock held.
  IMediaEventSink* sink = eventSink_.load(std::memory_order_acquire);
  if (!sink) return E_NOTIMPL;
  return sink->Notify(code, param1, param2);
}

STDMETHODIMP CSource::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

// Goes on through the remaining pins when one fails and ends up stopped in any case; the first
// failure is the result. Inactive joins the streaming thread with the state lock held, so code on
// that thread must never wait for this lock.
STDMETHODIMP CSource::Stop() {
  Guard lock(stateLock_);
  if (state_ == State_Stopped) return S_OK;
  HRESULT result = S_OK;
  for (CSourceStream* pin : pins_) {
    if (!pin->IsConnected()) continue;
    HRESULT hr = pin->Inactive();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  state_ = State_Stopped;
  return result;
}

STDMETHODIMP CSource::Pause() {
  Guard lock(stateLock_);
  if (state_ == State_Paused) return S_OK;
  // Threads start only on the way out of Stopped; going from Running to Paused changes the state
  // and leaves them streaming.
  if (state_ == State_Stopped) {
    for (size_t i = 0; i < pins_.size(); ++i) {
      if (!pins_[i]->IsConnected()) continue;
      HRESULT hr = pins_[i]->Active();
      if (FAILED(hr)) {
        // Stops the pins started before the one that failed, so the filter stays wholly in
        // Stopped. Pin i is left out because its own Active failed.
        for (size_t j = 0; j < i; ++j)
          if (pins_[j]->IsConnected()) pins_[j]->Inactive();
        return hr;
      }
    }
  }
  state_ = State_Paused;
  return S_OK;
}

STDMETHODIMP CSource::Run(REFERENCE_TIME) {
  Guard lock(stateLock_);
  if (state_ == State_Running) return S_OK;
  if (state_ == State_Stopped) {
    // Pause starts the threads, so Run from Stopped goes through it. The lock is recursive, which
    // lets Pause take it again here.
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  state_ = State_Running;
  return S_OK;
}

STDMETHODIMP CSource::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = State();
  return S_OK;
}

STDMETHODIMP CSource::SetSyncSource(IReferenceClock*) { return S_OK; }

STDMETHODIMP CSource::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  *clock = nullptr;
  return S_OK;
}

STDMETHODIMP CSource::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  std::vector<w32::ComPtr<IPin>> list;
  {
    // The list takes a reference on each pin under the lock; the enumerator then works on this
    // snapshot, whatever pins come or go.
    Guard lock(stateLock_);
    for (CSourceStream* pin : pins_) list.emplace_back(static_cast<IPin*>(pin));
  }
  *pins = w32::MakeComObject<w32::capture::InterfaceEnum<IEnumPins, IPin>>(std::move(list)).Detach();
  return S_OK;
}

STDMETHODIMP CSource::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  Guard lock(stateLock_);
  for (CSourceStream* p : pins_) {
    if (p->Name() == id) {
      *pin = p;
      // This counts on the filter, so the caller's pin pointer keeps the whole filter alive.
      p->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP CSource::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  Guard lock(stateLock_);
  return w32::capture::FillFilterInfo(info, name_, graph_);
}

STDMETHODIMP CSource::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  Guard lock(stateLock_);
  graph_ = graph;
  // NotifyEvent reads the sink without the state lock, so it is emptied before the new one is
  // looked up and stored last. A report in between gets E_NOTIMPL.
  eventSink_.store(nullptr, std::memory_order_release);
  name_ = name ? name : L"";
  eventSink_.store(w32::capture::GraphEventSink(graph), std::memory_order_release);
  return S_OK;
}

STDMETHODIMP CSource::QueryVendorInfo(LPWSTR* info) {
  if (!info) return E_POINTER;
  return E_NOTIMPL;
}
