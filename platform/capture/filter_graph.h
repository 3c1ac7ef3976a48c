// The filter graph: holds filters, connects their pins, runs and stops
// them together and queues their events.
#pragma once

#include "capture/event_queue.h"

#include <w32/capture/graph.h>
#include <w32/com/com_object.h>

#include <mutex>
#include <string>
#include <vector>

namespace w32 {
namespace capture {

class FilterGraph
    : public ComObject<IGraphBuilder, IMediaControl, IMediaEventEx, IVideoWindow, IMediaEventSink> {
 public:
  FilterGraph();
  ~FilterGraph() override;

  // IFilterGraph
  STDMETHODIMP AddFilter(IBaseFilter* filter, LPCWSTR name) override;
  STDMETHODIMP RemoveFilter(IBaseFilter* filter) override;
  STDMETHODIMP EnumFilters(IEnumFilters** filters) override;
  STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
  STDMETHODIMP ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Reconnect(IPin* pin) override;
  STDMETHODIMP Disconnect(IPin* pin) override;
  STDMETHODIMP SetDefaultSyncSource() override { return S_OK; }
  // IGraphBuilder
  STDMETHODIMP Connect(IPin* output, IPin* input) override;
  STDMETHODIMP Render(IPin* output) override;
  STDMETHODIMP RenderFile(LPCWSTR file, LPCWSTR playList) override;
  STDMETHODIMP AddSourceFilter(LPCWSTR file, LPCWSTR filterName, IBaseFilter** filter) override;
  STDMETHODIMP SetLogFile(DWORD_PTR) override { return S_OK; }
  STDMETHODIMP Abort() override { return S_OK; }
  STDMETHODIMP ShouldOperationContinue() override { return S_OK; }

  // IDispatch (shared by the three dispatch interfaces): no type information.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override;

  // IMediaControl
  STDMETHODIMP Run() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP GetState(LONG milliseconds, OAFilterState* state) override;
  STDMETHODIMP RenderFile(BSTR file) override;
  STDMETHODIMP AddSourceFilter(BSTR file, IDispatch** filter) override;
  STDMETHODIMP get_FilterCollection(IDispatch** collection) override;
  STDMETHODIMP get_RegFilterCollection(IDispatch** collection) override;
  STDMETHODIMP StopWhenReady() override { return Stop(); }

  // IMediaEvent(Ex)
  STDMETHODIMP GetEventHandle(OAEVENT* event) override;
  STDMETHODIMP GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds) override;
  STDMETHODIMP WaitForCompletion(LONG milliseconds, LONG* code) override;
  STDMETHODIMP CancelDefaultHandling(LONG) override { return S_OK; }
  STDMETHODIMP RestoreDefaultHandling(LONG) override { return S_OK; }
  STDMETHODIMP FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) override;
  STDMETHODIMP SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;
  STDMETHODIMP SetNotifyFlags(LONG flags) override;
  STDMETHODIMP GetNotifyFlags(LONG* flags) override;

  // IVideoWindow: no video renderer, so no window.
  STDMETHODIMP put_Caption(BSTR) override { return E_NOINTERFACE; }
  STDMETHODIMP get_Caption(BSTR*) override { return E_NOINTERFACE; }
  STDMETHODIMP put_WindowStyle(LONG) override { return E_NOINTERFACE; }
  STDMETHODIMP get_WindowStyle(LONG*) override { return E_NOINTERFACE; }
  STDMETHODIMP put_AutoShow(LONG) override { return E_NOINTERFACE; }
  STDMETHODIMP get_AutoShow(LONG*) override { return E_NOINTERFACE; }
  STDMETHODIMP put_Visible(LONG) override { return E_NOINTERFACE; }
  STDMETHODIMP get_Visible(LONG*) override { return E_NOINTERFACE; }
  STDMETHODIMP put_Owner(OAHWND) override { return E_NOINTERFACE; }
  STDMETHODIMP get_Owner(OAHWND*) override { return E_NOINTERFACE; }
  STDMETHODIMP put_MessageDrain(OAHWND) override { return E_NOINTERFACE; }
  STDMETHODIMP get_MessageDrain(OAHWND*) override { return E_NOINTERFACE; }
  STDMETHODIMP SetWindowPosition(LONG, LONG, LONG, LONG) override { return E_NOINTERFACE; }
  STDMETHODIMP GetWindowPosition(LONG*, LONG*, LONG*, LONG*) override { return E_NOINTERFACE; }

  // IMediaEventSink, for the filters (any thread).
  STDMETHODIMP Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;

 protected:
  void* QueryExtra(REFIID riid) override;

 private:
  struct Entry {
    ComPtr<IBaseFilter> filter;
    std::wstring name;
  };

  bool Contains(IBaseFilter* filter) const;
  bool PinInGraph(IPin* pin) const;
  std::wstring UniqueName(LPCWSTR name) const;
  // Filters with every downstream filter before its upstream ones.
  std::vector<IBaseFilter*> DownstreamFirst() const;
  HRESULT StopLocked();

  mutable std::recursive_mutex lock_;
  std::vector<Entry> filters_;
  OAFilterState state_ = State_Stopped;
  EventQueue events_;
};

}  // namespace capture
}  // namespace w32
