#include "capture/filter_graph.h"

#include "capture/com_enum.h"
#include "capture/debug.h"
#include "capture/graph_walk.h"
#include "capture/make_com.h"
#include "capture/null_renderer.h"

#include <w32/capture/capture_errors.h>

#include <algorithm>
#include <cwchar>
#include <functional>

namespace w32 {
namespace capture {

using Guard = std::lock_guard<std::recursive_mutex>;

FilterGraph::FilterGraph() = default;

FilterGraph::~FilterGraph() {
  Guard lock(lock_);
  StopLocked();
  for (Entry& e : filters_) {
    ForEachPin(e.filter.Get(), [](const ComPtr<IPin>& pin) {
      ComPtr<IPin> peer;
      if (SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) peer->Disconnect();
      pin->Disconnect();
      return true;
    });
  }
  for (Entry& e : filters_) e.filter->JoinFilterGraph(nullptr, nullptr);
  filters_.clear();
}

void* FilterGraph::QueryExtra(REFIID riid) {
  if (IsEqualIID(riid, IID_IFilterGraph)) return static_cast<IGraphBuilder*>(this);
  if (IsEqualIID(riid, IID_IMediaEvent)) return static_cast<IMediaEventEx*>(this);
  if (IsEqualIID(riid, IID_IDispatch)) return static_cast<IMediaControl*>(this);
  return nullptr;
}

bool FilterGraph::Contains(IBaseFilter* filter) const {
  return std::any_of(filters_.begin(), filters_.end(),
                     [filter](const Entry& e) { return e.filter.Get() == filter; });
}

bool FilterGraph::PinInGraph(IPin* pin) const {
  ComPtr<IBaseFilter> owner = FilterOfPin(pin);
  return owner && Contains(owner.Get());
}

std::wstring FilterGraph::UniqueName(LPCWSTR name) const {
  std::wstring base = name ? name : L"";
  auto taken = [this](const std::wstring& n) {
    return std::any_of(filters_.begin(), filters_.end(),
                       [&n](const Entry& e) { return e.name == n; });
  };
  if (!taken(base)) return base;
  for (int i = 1;; ++i) {
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L" %04d", i);
    std::wstring candidate = base + suffix;
    if (!taken(candidate)) return candidate;
  }
}

STDMETHODIMP FilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
  if (!filter) return E_POINTER;
  Guard lock(lock_);
  if (Contains(filter)) return E_INVALIDARG;
  std::wstring unique = UniqueName(name);
  HRESULT hr = filter->JoinFilterGraph(this, unique.c_str());
  if (FAILED(hr)) return hr;
  bool renamed = name && unique != name;
  filters_.push_back({ComPtr<IBaseFilter>(filter), unique});
  TRACE("added %ls", unique.c_str());
  return renamed ? VFW_S_DUPLICATE_NAME : S_OK;
}

STDMETHODIMP FilterGraph::RemoveFilter(IBaseFilter* filter) {
  if (!filter) return E_POINTER;
  Guard lock(lock_);
  auto it = std::find_if(filters_.begin(), filters_.end(),
                         [filter](const Entry& e) { return e.filter.Get() == filter; });
  if (it == filters_.end()) return E_FAIL;
  FILTER_STATE state;
  if (SUCCEEDED(filter->GetState(0, &state)) && state != State_Stopped) return VFW_E_NOT_STOPPED;
  ForEachPin(filter, [](const ComPtr<IPin>& pin) {
    ComPtr<IPin> peer;
    if (SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) {
      peer->Disconnect();
      pin->Disconnect();
    }
    return true;
  });
  ComPtr<IBaseFilter> keep = it->filter;
  filters_.erase(it);
  keep->JoinFilterGraph(nullptr, nullptr);
  return S_OK;
}

STDMETHODIMP FilterGraph::EnumFilters(IEnumFilters** filters) {
  if (!filters) return E_POINTER;
  Guard lock(lock_);
  std::vector<ComPtr<IBaseFilter>> list;
  for (const Entry& e : filters_) list.push_back(e.filter);
  *filters = MakeComObject<InterfaceEnum<IEnumFilters, IBaseFilter>>(std::move(list)).Detach();
  return S_OK;
}

STDMETHODIMP FilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
  if (!name || !filter) return E_POINTER;
  Guard lock(lock_);
  *filter = nullptr;
  for (const Entry& e : filters_) {
    if (e.name == name) return e.filter.CopyTo(filter);
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP FilterGraph::ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) {
  if (!output || !input) return E_POINTER;
  Guard lock(lock_);
  if (!PinInGraph(output) || !PinInGraph(input)) return VFW_E_NOT_IN_GRAPH;
  PIN_DIRECTION dir;
  if (FAILED(output->QueryDirection(&dir)) || dir != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  return output->Connect(input, type);
}

STDMETHODIMP FilterGraph::Reconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  Guard lock(lock_);
  if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  ComPtr<IPin> peer;
  if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return VFW_E_NOT_CONNECTED;
  AM_MEDIA_TYPE type;
  HRESULT hr = pin->ConnectionMediaType(&type);
  if (FAILED(hr)) return hr;
  PIN_DIRECTION dir;
  pin->QueryDirection(&dir);
  IPin* output = dir == PINDIR_OUTPUT ? pin : peer.Get();
  IPin* input = dir == PINDIR_OUTPUT ? peer.Get() : pin;
  input->Disconnect();
  output->Disconnect();
  hr = output->Connect(input, &type);
  FreeMediaType(type);
  return hr;
}

STDMETHODIMP FilterGraph::Disconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  Guard lock(lock_);
  return pin->Disconnect();
}

STDMETHODIMP FilterGraph::Connect(IPin* output, IPin* input) {
  return ConnectDirect(output, input, nullptr);
}

STDMETHODIMP FilterGraph::Render(IPin* output) {
  if (!output) return E_POINTER;
  Guard lock(lock_);
  if (!PinInGraph(output)) return VFW_E_NOT_IN_GRAPH;
  ComPtr<IBaseFilter> renderer = MakeInterface<IBaseFilter, NullRenderer>();
  HRESULT hr = AddFilter(renderer.Get(), L"Null Renderer");
  if (FAILED(hr)) return hr;
  ComPtr<IPin> input = FindFilterPin(renderer.Get(), PINDIR_INPUT, nullptr, nullptr, true, 0);
  hr = output->Connect(input.Get(), nullptr);
  if (FAILED(hr)) {
    RemoveFilter(renderer.Get());
    return VFW_E_CANNOT_RENDER;
  }
  return S_OK;
}

STDMETHODIMP FilterGraph::RenderFile(LPCWSTR, LPCWSTR) {
  FIXME("playing files is not part of the capture layer");
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** filter) {
  if (filter) *filter = nullptr;
  FIXME("file sources are not part of the capture layer");
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
STDMETHODIMP FilterGraph::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP FilterGraph::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return DISP_E_UNKNOWNNAME;
}
STDMETHODIMP FilterGraph::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                 UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

std::vector<IBaseFilter*> FilterGraph::DownstreamFirst() const {
  std::vector<IBaseFilter*> order, visiting;
  auto listed = [](const std::vector<IBaseFilter*>& list, IBaseFilter* f) {
    return std::find(list.begin(), list.end(), f) != list.end();
  };
  std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* f) {
    if (listed(order, f) || listed(visiting, f)) return;
    visiting.push_back(f);
    for (ComPtr<IBaseFilter>& next : NeighbourFilters(f, PINDIR_OUTPUT))
      if (Contains(next.Get())) visit(next.Get());
    visiting.pop_back();
    order.push_back(f);
  };
  for (const Entry& e : filters_) visit(e.filter.Get());
  return order;
}

STDMETHODIMP FilterGraph::Run() {
  Guard lock(lock_);
  if (state_ == State_Running) return S_OK;
  std::vector<IBaseFilter*> order = DownstreamFirst();
  events_.ResetCompletion();
  HRESULT hr = S_OK;
  if (state_ == State_Stopped) {
    for (IBaseFilter* f : order) {
      hr = f->Pause();
      if (FAILED(hr)) break;
    }
  }
  if (SUCCEEDED(hr)) {
    for (IBaseFilter* f : order) {
      hr = f->Run(0);
      if (FAILED(hr)) break;
    }
  }
  if (FAILED(hr)) {
    WARN("run failed: 0x%08x", static_cast<unsigned>(hr));
    StopLocked();
    return hr;
  }
  state_ = State_Running;
  return S_OK;
}

STDMETHODIMP FilterGraph::Pause() {
  Guard lock(lock_);
  std::vector<IBaseFilter*> order = DownstreamFirst();
  if (state_ == State_Running) std::reverse(order.begin(), order.end());
  for (IBaseFilter* f : order) {
    HRESULT hr = f->Pause();
    if (FAILED(hr)) {
      StopLocked();
      return hr;
    }
  }
  state_ = State_Paused;
  return S_OK;
}

// Sources stop first, so nothing flows into a stopped filter.
HRESULT FilterGraph::StopLocked() {
  std::vector<IBaseFilter*> order = DownstreamFirst();
  HRESULT result = S_OK;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    HRESULT hr = (*it)->Stop();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  state_ = State_Stopped;
  return result;
}

STDMETHODIMP FilterGraph::Stop() {
  Guard lock(lock_);
  return StopLocked();
}

STDMETHODIMP FilterGraph::GetState(LONG, OAFilterState* state) {
  if (!state) return E_POINTER;
  Guard lock(lock_);
  *state = state_;
  return S_OK;
}

STDMETHODIMP FilterGraph::RenderFile(BSTR) {
  FIXME("playing files is not part of the capture layer");
  return E_NOTIMPL;
}
STDMETHODIMP FilterGraph::AddSourceFilter(BSTR, IDispatch** filter) {
  if (filter) *filter = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP FilterGraph::get_FilterCollection(IDispatch** collection) {
  if (collection) *collection = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP FilterGraph::get_RegFilterCollection(IDispatch** collection) {
  if (collection) *collection = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::GetEventHandle(OAEVENT* event) {
  if (!event) return E_POINTER;
  *event = reinterpret_cast<OAEVENT>(events_.handle());
  return S_OK;
}

STDMETHODIMP FilterGraph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2,
                                   LONG milliseconds) {
  if (!code || !param1 || !param2) return E_POINTER;
  if (!events_.Take(milliseconds, code, param1, param2)) {
    *code = 0;
    *param1 = *param2 = 0;
    return E_ABORT;
  }
  return S_OK;
}

STDMETHODIMP FilterGraph::WaitForCompletion(LONG milliseconds, LONG* code) {
  if (!code) return E_POINTER;
  *code = 0;
  {
    Guard lock(lock_);
    if (state_ != State_Running) return VFW_E_WRONG_STATE;
  }
  return events_.WaitCompletion(milliseconds, code) ? S_OK : E_ABORT;
}

STDMETHODIMP FilterGraph::FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) {
  EventQueue::FreeParams(code, param1, param2);
  return S_OK;
}

STDMETHODIMP FilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) {
  events_.SetNotifyWindow(window, message, instanceData);
  return S_OK;
}

STDMETHODIMP FilterGraph::SetNotifyFlags(LONG flags) {
  if (flags != 0 && flags != AM_MEDIAEVENT_NONOTIFY) return E_INVALIDARG;
  events_.SetNotifyFlags(flags);
  return S_OK;
}

STDMETHODIMP FilterGraph::GetNotifyFlags(LONG* flags) {
  if (!flags) return E_POINTER;
  *flags = events_.notifyFlags();
  return S_OK;
}

STDMETHODIMP FilterGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2) {
  events_.Push(code, param1, param2);
  return S_OK;
}

}  // namespace capture
}  // namespace w32
