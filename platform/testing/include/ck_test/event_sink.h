// An event sink for a control's connection point: records every event with
// its first argument and the thread it came on.
#pragma once

#include <w32/com.h>
#include <w32/sync.h>

#include <vector>

namespace ck_test {

class RecordingSink : public w32::ComObject<IDispatch> {
 public:
  struct Event {
    DISPID id;
    LONG value;  // the first argument as a long, -999 without one
    DWORD thread;
    bool operator==(const Event& o) const { return id == o.id && value == o.value; }
  };
  std::vector<Event> events;

  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    LONG value = -999;
    if (p && p->cArgs) value = p->rgvarg[p->cArgs - 1].lVal;
    events.push_back({id, value, GetCurrentThreadId()});
    return S_OK;
  }
};

}  // namespace ck_test
