// Registers the ASF writer and the infinite pin tee with the process's
// class registry when the library loads, so that CoCreateInstance and
// ICaptureGraphBuilder2::SetOutputFileName find them.
#include "capture/make_com.h"
#include "capture/record/asf_writer_filter.h"
#include "capture/record/inf_tee.h"

#include <w32/capture/capture_guids.h>
#include <w32/com/runtime.h>

namespace w32 {
namespace capture {
namespace {

class FilterFactory : public ComObject<IClassFactory> {
 public:
  using Create = ComPtr<IBaseFilter> (*)();
  explicit FilterFactory(Create create) : create_(create) {}

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<IBaseFilter> made = create_();
    if (!made) return E_OUTOFMEMORY;
    // The caller gets its own reference from QueryInterface, while `made` gives up its one on
    // return; an interface the filter lacks therefore leaves no filter behind.
    return made->QueryInterface(riid, object);
  }
  // Locks aren't counted; the call just succeeds.
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  Create create_;
};

ComPtr<IBaseFilter> CreateAsfWriter() { return MakeInterface<IBaseFilter, AsfWriterFilter>(); }
ComPtr<IBaseFilter> CreateInfTee() { return MakeInterface<IBaseFilter, InfTee>(); }

// Serves both class ids: it picks the matching creator and wraps it in a new factory. An id it
// doesn't know leaves `create` null and is reported as unavailable.
HRESULT GetRecordClassObject(REFCLSID clsid, REFIID riid, void** object) {
  FilterFactory::Create create = nullptr;
  if (IsEqualCLSID(clsid, CLSID_WMAsfWriter))
    create = &CreateAsfWriter;
  else if (IsEqualCLSID(clsid, CLSID_InfTee))
    create = &CreateInfTee;
  if (!create) return CLASS_E_CLASSNOTAVAILABLE;
  return MakeComObject<FilterFactory>(create)->QueryInterface(riid, object);
}

// The constructor does the work, so defining the constant below is enough to register during
// static initialization. The second call overwrites the first cookie and neither is kept, so
// nothing here can revoke the entries.
struct Registration {
  Registration() {
    DWORD cookie = 0;
    RegisterClassEntry(CLSID_WMAsfWriter, &GetRecordClassObject, &cookie);
    RegisterClassEntry(CLSID_InfTee, &GetRecordClassObject, &cookie);
  }
};

const Registration registration;

}  // namespace
}  // namespace capture
}  // namespace w32
