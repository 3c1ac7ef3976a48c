// Connection points: how a control's events reach the sinks its container
// advises. EventSource is one outgoing dispatch interface of an object.
#pragma once

#include <w32/com/com_object.h>
#include <w32/com/dispatch.h>

#include <mutex>
#include <utility>
#include <vector>

W32_DEFINE_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00,
                0xAA, 0x00, 0x34, 0x1D, 0x07);
W32_DEFINE_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00,
                0x34, 0x1D, 0x07);

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
  STDMETHOD(GetConnectionInterface)(IID* iid) PURE;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) PURE;
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) PURE;
  STDMETHOD(Unadvise)(DWORD cookie) PURE;
  STDMETHOD(EnumConnections)(void** connections) PURE;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  STDMETHOD(EnumConnectionPoints)(void** points) PURE;
  STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) PURE;

 protected:
  ~IConnectionPointContainer() = default;
};

W32_DECLARE_IID(IConnectionPoint, IID_IConnectionPoint);
W32_DECLARE_IID(IConnectionPointContainer, IID_IConnectionPointContainer);

namespace w32 {

class W32API EventSource : public ComObject<IConnectionPoint> {
 public:
  // `container` is not held; its owner calls Detach before it goes.
  EventSource(IConnectionPointContainer* container, const IID& events);

  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
  // The sink is asked for the event interface, then for IDispatch.
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(void** connections) override;

  void Detach();
  // Calls every advised sink's Invoke (DISPATCH_METHOD) with `args` in call
  // order; sinks advised or removed during the call are not disturbed.
  void Fire(DISPID id, const std::vector<VARIANT>& args);
  size_t SinkCount() const;

 private:
  mutable std::mutex m_;
  IConnectionPointContainer* container_;
  IID events_;
  DWORD next_ = 1;
  std::vector<std::pair<DWORD, ComPtr<IDispatch>>> sinks_;
};

}  // namespace w32
