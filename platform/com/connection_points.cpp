/*
 * Keeps the list of sinks subscribed to one outgoing event interface and calls them when an event
 * fires. Advise stores a sink under a fresh cookie, Unadvise removes it by that cookie, and Fire
 * sends an event to those on the list. One mutex guards the list and the pointer back to the
 * container. That pointer holds no reference, so the owner must call Detach before it goes away.
 */
#include <w32/com/connection_points.h>

#include <algorithm>

namespace w32 {

EventSource::EventSource(IConnectionPointContainer* container, const IID& events)
    : container_(container), events_(events) {}

STDMETHODIMP EventSource::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = events_;
  return S_OK;
}

STDMETHODIMP EventSource::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  std::lock_guard<std::mutex> g(m_);
  *container = container_;
  if (!container_) return E_UNEXPECTED;
  container_->AddRef();
  return S_OK;
}

STDMETHODIMP EventSource::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  ComPtr<IDispatch> dispatch;
  // The sink is asked for the event interface first and plain IDispatch second. Either will do,
  // because Fire only calls Invoke.
  if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf()))) &&
      FAILED(sink->QueryInterface(IID_IDispatch,
                                  reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf()))))
    return CONNECT_E_CANNOTCONNECT;
  std::lock_guard<std::mutex> g(m_);
  *cookie = next_++;
  sinks_.emplace_back(*cookie, std::move(dispatch));
  return S_OK;
}

STDMETHODIMP EventSource::Unadvise(DWORD cookie) {
  ComPtr<IDispatch> gone;  // released outside the lock
  {
    std::lock_guard<std::mutex> g(m_);
    auto it = std::find_if(sinks_.begin(), sinks_.end(),
                           [&](const auto& s) { return s.first == cookie; });
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    gone = std::move(it->second);
    sinks_.erase(it);
  }
  return S_OK;
}

STDMETHODIMP EventSource::EnumConnections(void** connections) {
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

void EventSource::Detach() {
  // Declared before the lock guard, so it is destroyed after it: the sinks are released once the
  // mutex is free, and a sink may call back in.
  std::vector<std::pair<DWORD, ComPtr<IDispatch>>> gone;
  std::lock_guard<std::mutex> g(m_);
  container_ = nullptr;
  gone.swap(sinks_);
}

void EventSource::Fire(DISPID id, const std::vector<VARIANT>& args) {
  // Sinks are called from a copy that holds references, without the lock, so a handler can call
  // Advise or Unadvise. A sink removed meanwhile may still get this event.
  std::vector<ComPtr<IDispatch>> sinks;
  {
    std::lock_guard<std::mutex> g(m_);
    for (const auto& s : sinks_) sinks.push_back(s.second);
  }
  // DISPPARAMS wants the last argument first: (a, b, c) is sent as c, b, a. The VARIANTs are
  // copied bitwise, so the caller still owns their contents.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  for (const auto& sink : sinks) {
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
}

size_t EventSource::SinkCount() const {
  std::lock_guard<std::mutex> g(m_);
  return sinks_.size();
}

}  // namespace w32
