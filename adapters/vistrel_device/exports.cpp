// The fifteen exports of the device build, and its attach and detach: the
// device library beside this one is loaded with it and freed with it.
#include "device_adapter.h"

#include "vistrel_exports.h"

#include <w32/module.h>
#include <w32/unicode.h>

namespace {

// The adapter, attached to the device library beside this library when it
// is loaded and detached (the device library freed) when it is unloaded.
vistrel_device::DeviceAdapter& Adapter() {
  static vistrel_device::DeviceAdapter adapter;
  return adapter;
}

__attribute__((constructor)) void AttachAdapter() {
  // The own path is read whole: a short buffer would lose the folder.
  std::string self = w32::WideToUtf8(w32::ModulePathOf(reinterpret_cast<const void*>(&AttachAdapter)));
  Adapter().Attach(vistrel_device::DeviceLibraryPath(self));
}

}  // namespace

VISTREL_FORWARDING_EXPORTS(Adapter())
