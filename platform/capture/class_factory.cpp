// Registers the layer's own classes with the process's class registry when
// the library loads, as their InprocServer32 entries would on Windows.
#include "capture/capture_graph_builder.h"
#include "capture/debug.h"
#include "capture/device_enumerator.h"
#include "capture/filter_graph.h"
#include "capture/make_com.h"
#include "capture/null_renderer.h"
#include "capture/sample_grabber.h"

#include <w32/capture/capture_guids.h>
#include <w32/com/com_object.h>
#include <w32/com/runtime.h>

namespace w32 {
namespace capture {
namespace {

using Creator = ComPtr<IUnknown> (*)();

template <class T, class I>
ComPtr<IUnknown> Create() {
  ComPtr<IUnknown> made;
  made.Attach(static_cast<IUnknown*>(static_cast<I*>(MakeComObject<T>().Detach())));
  return made;
}

// Pairs a class id with the function that makes its object, so one factory class can serve every
// row of kClasses.
struct ClassEntry {
  const CLSID* clsid;
  Creator create;
};

const ClassEntry kClasses[] = {
    {&CLSID_SystemDeviceEnum, &Create<DeviceEnumerator, ICreateDevEnum>},
    {&CLSID_FilterGraph, &Create<FilterGraph, IGraphBuilder>},
    {&CLSID_CaptureGraphBuilder2, &Create<CaptureGraphBuilder, ICaptureGraphBuilder2>},
    {&CLSID_SampleGrabber, &Create<SampleGrabber, IBaseFilter>},
    {&CLSID_NullRenderer, &Create<NullRenderer, IBaseFilter>},
};

class ClassFactory : public ComObject<IClassFactory> {
 public:
  explicit ClassFactory(Creator create) : create_(create) {}

  // The null store comes before the aggregation check, so a refused caller still gets a null
  // pointer.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<IUnknown> made = create_();
    // QueryInterface takes the caller's own reference. If it fails, the reference in made is the
    // last one and the new object goes away on return.
    return made->QueryInterface(riid, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  Creator create_;
};

// Scans the table for the id and makes a fresh factory on each match; an unknown id leaves the
// output untouched.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  for (const ClassEntry& entry : kClasses) {
    if (IsEqualCLSID(*entry.clsid, clsid)) {
      ComPtr<ClassFactory> factory = MakeComObject<ClassFactory>(entry.create);
      return factory->QueryInterface(riid, object);
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

struct Registration {
  Registration() {
    for (const ClassEntry& entry : kClasses) {
      DWORD cookie = 0;
      RegisterClassEntry(*entry.clsid, &GetClassObject, &cookie);
    }
  }
};

// Its constructor runs during static initialization. It must stay below kClasses, which the
// constructor walks.
const Registration registration;

}  // namespace
}  // namespace capture
}  // namespace w32
