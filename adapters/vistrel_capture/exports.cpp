// The fifteen exports of the capture build, and its start and end: the
// capture library is loaded when this library is and released with it.
#include "capture_adapter.h"
#include "vistrel_exports.h"

namespace {

adapters::VendorLibrary& Vendor() {
  static auto* library = new adapters::VendorLibrary;  // outlives every caller
  return *library;
}

vistrel_capture::CaptureAdapter& Adapter() {
  static auto* adapter = new vistrel_capture::CaptureAdapter(&Vendor());
  return *adapter;
}

__attribute__((constructor)) void StartAdapter() {
  Adapter().Start(adapters::VendorLibrary::ModuleDirectory(reinterpret_cast<const void*>(&StartAdapter)));
}

__attribute__((destructor)) void StopAdapter() {
  Adapter().Stop();
  Vendor().Unload();
}

}  // namespace

VISTREL_FORWARDING_EXPORTS(Adapter())
