// BaseFilter<Extra...>: a COM filter answering IBaseFilter (with
// IMediaFilter and IPersist) and the extra interfaces listed.
#pragma once

#include "capture/filter_core.h"

#include <w32/com/com_object.h>

namespace w32 {
namespace capture {

template <class... Extra>
class BaseFilter : public ComObject<IBaseFilter, Extra...>, public FilterCore {
 public:
  explicit BaseFilter(const CLSID& clsid) : FilterCore(clsid) {}

  IBaseFilter* Filter() override { return this; }

  // The methods that forward to FilterCore's Do functions hold no logic of their own: FilterCore
  // does not depend on Extra, so one copy serves every instantiation.
  STDMETHODIMP GetClassID(CLSID* clsid) override { return DoGetClassID(clsid); }
  STDMETHODIMP Stop() override { return DoStop(); }
  STDMETHODIMP Pause() override { return DoPause(); }
  // The start time is not passed on, so DoRun() cannot delay by it.
  STDMETHODIMP Run(REFERENCE_TIME) override { return DoRun(); }
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override { return DoGetState(state); }
  // Accepts a clock without keeping it, so GetSyncSource() reports none even after a successful
  // set.
  STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
    if (!clock) return E_POINTER;
    *clock = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumPins(IEnumPins** pins) override { return DoEnumPins(pins); }
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override { return DoFindPin(id, pin); }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override { return DoQueryFilterInfo(info); }
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    return DoJoinFilterGraph(graph, name);
  }
  STDMETHODIMP QueryVendorInfo(LPWSTR* info) override {
    if (!info) return E_POINTER;
    return E_NOTIMPL;
  }

 protected:
  // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer serves all
  // three. A derived filter adds its interfaces through QueryMore(); overriding this method
  // instead would drop the two answers given here.
  void* QueryExtra(REFIID riid) override {
    if (IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IPersist))
      return static_cast<IBaseFilter*>(this);
    return QueryMore(riid);
  }
  // Further interfaces of a derived filter (no AddRef).
  virtual void* QueryMore(REFIID riid) {
    (void)riid;
    return nullptr;
  }
};

}  // namespace capture
}  // namespace w32
