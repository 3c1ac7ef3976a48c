// The in-process class registry: CoRegisterClassObject, CoRevokeClassObject,
// CoGetClassObject, CoCreateInstance, and the registration of library entry
// points (DllGetClassObject).
#include "com/com_init.h"

#include <w32/com/com_ptr.h>
#include <w32/com/runtime.h>

#include <mutex>
#include <vector>

namespace w32 {
namespace com {
namespace {

// One of factory and entry is set, depending on which function registered the class;
// CoGetClassObject tries factory first.
struct Registration {
  DWORD cookie = 0;
  CLSID clsid = CLSID_NULL;
  ComPtr<IUnknown> factory;           // a registered class object, or
  LPFNGETCLASSOBJECT entry = nullptr;  // a library's entry point
};

// Registrations and the resolver sit behind one mutex, which is not recursive. Foreign code such
// as factories and resolvers is therefore run on copies, after the lock is released.
class ClassRegistry {
 public:
  static ClassRegistry& Instance() {
    static ClassRegistry* registry = new ClassRegistry();  // lives to process exit
    return *registry;
  }

  DWORD Add(Registration r) {
    std::lock_guard<std::mutex> lock(mutex_);
    r.cookie = nextCookie_++;
    entries_.push_back(std::move(r));
    return entries_.back().cookie;
  }

  bool Remove(DWORD cookie) {
    // Declared before the lock, so it is destroyed after it. The last Release may run code that
    // calls back into the registry, which would deadlock if the mutex were still held.
    ComPtr<IUnknown> released;  // released outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->cookie == cookie) {
        // Moved out first, as erase would otherwise release the factory under the lock.
        released = std::move(it->factory);
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  // The newest registration for `clsid`, as a copy (factory referenced).
  bool Find(REFCLSID clsid, Registration* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Searched from the back, so with A and then B registered for one class B is found, and A
    // again once B is revoked.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (IsEqualCLSID(it->clsid, clsid)) {
        *out = *it;
        return true;
      }
    }
    return false;
  }

  void SetResolver(ClassResolver resolver) {
    std::lock_guard<std::mutex> lock(mutex_);
    resolver_ = std::move(resolver);
  }
  // Returns a copy, so that the resolver runs unlocked and may register classes itself.
  ClassResolver Resolver() {
    std::lock_guard<std::mutex> lock(mutex_);
    return resolver_;
  }

 private:
  std::mutex mutex_;
  std::vector<Registration> entries_;
  DWORD nextCookie_ = 1;
  ClassResolver resolver_;
};

}  // namespace
}  // namespace com

// Shares the cookie counter with CoRegisterClassObject, so CoRevokeClassObject removes these
// entries too.
HRESULT RegisterClassEntry(REFCLSID clsid, LPFNGETCLASSOBJECT getClassObject, DWORD* cookie) {
  if (!getClassObject || !cookie) return E_INVALIDARG;
  com::Registration r;
  r.clsid = clsid;
  r.entry = getClassObject;
  *cookie = com::ClassRegistry::Instance().Add(std::move(r));
  return S_OK;
}

void SetClassResolver(ClassResolver resolver) {
  com::ClassRegistry::Instance().SetResolver(std::move(resolver));
}

}  // namespace w32

using w32::com::ClassRegistry;

extern "C" {

// The context and flags arguments are ignored: a registered factory serves repeated requests until
// it is revoked.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, LPDWORD cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  w32::com::Registration r;
  r.clsid = clsid;
  r.factory = w32::ComPtr<IUnknown>(factory);
  *cookie = ClassRegistry::Instance().Add(std::move(r));
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  return ClassRegistry::Instance().Remove(cookie) ? S_OK : CO_E_OBJNOTREG;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)))
    return E_INVALIDARG;
  // Passes if this thread has initialised COM or some thread is in the multithreaded apartment.
  if (!w32::com::CanUseCom()) return CO_E_NOTINITIALIZED;
  w32::com::Registration r;
  if (ClassRegistry::Instance().Find(clsid, &r)) {
    // The local copy holds its own reference, so the factory survives a revoke on another thread
    // during this call.
    if (r.factory) return r.factory->QueryInterface(riid, object);
    return r.entry(clsid, riid, object);
  }
  // Asked only when nothing is registered. The entry point it returns isn't stored, so the next
  // request asks again.
  if (auto resolver = ClassRegistry::Instance().Resolver()) {
    if (LPFNGETCLASSOBJECT entry = resolver(clsid)) return entry(clsid, riid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

// Gets the class factory, has it make one object, and lets go of the factory on return.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  w32::ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  // Covers an entry point that reports success but leaves the pointer null.
  if (!factory) return E_UNEXPECTED;
  return factory->CreateInstance(outer, riid, object);
}

}  // extern "C"
