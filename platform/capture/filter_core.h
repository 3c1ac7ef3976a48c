// What every filter of the layer shares: its state, its lock, its place in
// a graph, and the bodies of the IBaseFilter methods. The COM side is the
// BaseFilter template (base_filter.h); pins reach their filter here.
#pragma once

#include <w32/capture/filter.h>
#include <w32/capture/graph.h>

#include <atomic>
#include <mutex>
#include <string>

namespace w32 {
namespace capture {

class PinBase;

class FilterCore {
 public:
  explicit FilterCore(const CLSID& clsid) : clsid_(clsid) {}
  virtual ~FilterCore() = default;
  FilterCore(const FilterCore&) = delete;
  FilterCore& operator=(const FilterCore&) = delete;

  // The filter's COM identity; pins count their references on it.
  virtual IBaseFilter* Filter() = 0;

  // Guards state changes and connections. Streaming threads never take it.
  std::recursive_mutex& Lock() { return lock_; }
  // Readable from any thread.
  FILTER_STATE State() const { return state_.load(std::memory_order_acquire); }

  virtual int PinCount() = 0;
  virtual PinBase* PinAt(int index) = 0;

  // Tells the graph (when in one) about an event; any thread.
  void NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
  IFilterGraph* Graph() const { return graph_; }

 protected:
  // Hooks of the state changes, called under the lock; a failure leaves
  // the state as it was.
  virtual HRESULT OnPause(FILTER_STATE from) {
    (void)from;
    return S_OK;
  }
  virtual HRESULT OnRun() { return S_OK; }
  virtual HRESULT OnStop() { return S_OK; }

  HRESULT DoGetClassID(CLSID* clsid);
  HRESULT DoStop();
  HRESULT DoPause();
  HRESULT DoRun();
  HRESULT DoGetState(FILTER_STATE* state);
  HRESULT DoEnumPins(IEnumPins** pins);
  HRESULT DoFindPin(LPCWSTR id, IPin** pin);
  HRESULT DoQueryFilterInfo(FILTER_INFO* info);
  HRESULT DoJoinFilterGraph(IFilterGraph* graph, LPCWSTR name);

 private:
  const CLSID clsid_;
  std::recursive_mutex lock_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  IFilterGraph* graph_ = nullptr;      // not referenced: the graph owns us
  std::atomic<IMediaEventSink*> eventSink_{nullptr};  // the graph's, likewise
  std::wstring name_;
};

}  // namespace capture
}  // namespace w32
