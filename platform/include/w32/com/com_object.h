// ComObject<Interfaces...>: the reference counting and QueryInterface of a
// COM class that implements the listed interfaces (each bound to its id
// with W32_DECLARE_IID).
//
//   class Camera : public w32::ComObject<ICamera, IDispatch> { ... };
//   w32::ComPtr<ICamera> cam = w32::MakeComObject<Camera>(args...);
//
// A new object holds one reference, owned by its creator; the last Release
// deletes it. A class that answers more interfaces overrides QueryExtra.
#pragma once

#include <w32/com/com_ptr.h>
#include <w32/com/unknown.h>

#include <atomic>
#include <type_traits>
#include <utility>

namespace w32 {

template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!Find<First, Rest...>(riid, object)) {
      *object = QueryExtra(riid);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // Further interfaces (or a base interface the list implies): the pointer
  // for `riid`, or null. Must not AddRef.
  virtual void* QueryExtra(REFIID riid) {
    (void)riid;
    return nullptr;
  }

 private:
  template <class I, class... More>
  bool Find(REFIID riid, void** object) {
    if (IsEqualIID(riid, IidOf<I>())) {
      *object = static_cast<I*>(this);
      return true;
    }
    if constexpr (sizeof...(More) > 0) return Find<More...>(riid, object);
    return false;
  }

  std::atomic<ULONG> refs_{1};
};

// Creates a T and hands its first reference to the ComPtr.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
  ComPtr<T> p;
  p.Attach(new T(std::forward<Args>(args)...));
  return p;
}

}  // namespace w32
