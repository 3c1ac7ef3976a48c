// Which backends serve devices, and the listing over all of them.
#include "capture/backend.h"
#include "capture/backends.h"
#include "capture/debug.h"

#include <cstdlib>
#include <string>

namespace w32 {
namespace capture {
namespace {

// The position here is the backend index that DeviceEntry::backend holds and CallBackend() takes,
// so reordering changes both the listing order and what an index means.
const BackendTable* const kTables[] = {&kV4l2Backend, &kVirtualBackend};

// Wraps both the setting and the name in commas so that only whole entries match: "v4l2, virtual"
// becomes ",v4l2,,virtual,", which holds ",virtual," but not ",virt,". An unset variable lets
// every backend through.
bool Listed(const char* name) {
  const char* value = std::getenv("W32_CAPTURE_BACKENDS");
  if (!value) return true;
  std::string list = std::string(",") + value + ",";
  for (char& c : list)
    if (c == ' ') c = ',';
  return list.find(std::string(",") + name + ",") != std::string::npos;
}

}  // namespace

int BackendCount() { return static_cast<int>(sizeof kTables / sizeof kTables[0]); }

const BackendTable* BackendAt(int index) {
  if (index < 0 || index >= BackendCount()) return nullptr;
  return kTables[index];
}

// Read at every listing, so a test can choose per process or per case.
bool BackendActive(int index) {
  const BackendTable* table = BackendAt(index);
  return table && Listed(table->name);
}

HRESULT CallBackend(int backend, BackendCall call, void* params) {
  const BackendTable* table = BackendAt(backend);
  // A null slot means the backend lacks that call; the caller sees E_NOTIMPL, as for an unknown
  // index.
  if (!table || call < 0 || call >= kBackendCallCount || !table->calls[call]) return E_NOTIMPL;
  return table->calls[call](params);
}

std::vector<DeviceEntry> EnumerateDevices(DeviceCategory category) {
  std::vector<DeviceEntry> devices;
  for (int i = 0; i < BackendCount(); ++i) {
    if (!BackendActive(i)) continue;
    std::vector<DeviceEntry> found;
    EnumDevicesParams params{category, &found};
    HRESULT hr = CallBackend(i, kEnumDevices, &params);
    // One backend's failure costs only its own devices; the others are still listed.
    if (FAILED(hr)) {
      WARN("backend %s lists no devices: 0x%08x", BackendAt(i)->name, static_cast<unsigned>(hr));
      continue;
    }
    for (DeviceEntry& entry : found) {
      // Stamped here, so a backend's enumeration need not know its own index.
      entry.backend = i;
      devices.push_back(std::move(entry));
    }
  }
  return devices;
}

}  // namespace capture
}  // namespace w32
