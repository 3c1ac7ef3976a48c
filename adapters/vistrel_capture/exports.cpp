// The fifteen exports of the capture build, and its start and end: the
// capture library is loaded when this library is and released with it.
#include "capture_adapter.h"
#include "vistrel_exports.h"

namespace {

// The capture library and the adapter over it, for as long as this library
// is loaded: started when it is, released when it is unloaded.
struct Module {
  Module() : adapter(&vendor) {
    adapter.Start(adapters::VendorLibrary::ModuleDirectory(reinterpret_cast<const void*>(&Instance)));
  }
  ~Module() {
    adapter.Stop();
    vendor.Unload();
  }
  static Module& Instance() {
    static Module module;
    return module;
  }

  adapters::VendorLibrary vendor;
  vistrel_capture::CaptureAdapter adapter;
};

vistrel_capture::CaptureAdapter& Adapter() { return Module::Instance().adapter; }

__attribute__((constructor)) void StartAdapter() { Module::Instance(); }

}  // namespace

VISTREL_FORWARDING_EXPORTS(Adapter())
