// A test object that counts its references and says when it is gone.
#pragma once

#include <w32/com.h>

namespace comtest {

class Counted : public IUnknown {
 public:
  explicit Counted(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  virtual ~Counted() {
    if (destroyed_) *destroyed_ = true;
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    ++addRefs;
    return ++refs;
  }
  STDMETHODIMP_(ULONG) Release() override {
    ++releases;
    ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }

  ULONG refs = 1;
  int addRefs = 0;
  int releases = 0;

 private:
  bool* destroyed_;
};

}  // namespace comtest
