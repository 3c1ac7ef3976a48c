// The backend table of the host's V4L2 video devices.
#include "capture/backends.h"
#include "capture/debug.h"
#include "capture/device_path.h"
#include "capture/v4l2/v4l2_device.h"
#include "capture/v4l2/v4l2_sysfs.h"

#include <w32/capture/capture_errors.h>
#include <w32/unicode.h>

#include <cstdlib>

namespace w32 {
namespace capture {
namespace v4l2 {
namespace {

// W32_V4L2_SYSFS points the listing at another sysfs tree (tests).
std::string SysfsRoot() {
  // An empty variable counts as unset, so both cases fall back to /sys.
  const char* root = std::getenv("W32_V4L2_SYSFS");
  return root && *root ? root : "/sys";
}

V4l2Device* Device(BackendDevice* device) { return static_cast<V4l2Device*>(device); }

// Walks the nodes in number order and leaves out those it cannot read or open, so one bad node
// does not fail the listing. A category other than video adds nothing and still succeeds.
HRESULT EnumDevices(void* p) {
  auto* params = static_cast<EnumDevicesParams*>(p);
  if (params->category != DeviceCategory::kVideo) return S_OK;
  std::string root = SysfsRoot();
  for (int number : ListVideoNodes(root)) {
    NodeInfo info;
    if (!ReadNodeInfo(root, number, &info)) continue;
    // Only nodes that capture in a format the layer delivers are cameras.
    HRESULT hr;
    // The opened device is a temporary that lives only for this test; its descriptor is closed
    // again before the entry is built.
    if (!V4l2Device::Open(info.devnode, &hr)) {
      TRACE("%s passed over: 0x%08x", info.devnode.c_str(), static_cast<unsigned>(hr));
      continue;
    }
    DeviceEntry entry;
    entry.category = DeviceCategory::kVideo;
    // OpenDevice passes this key to V4l2Device::Open, so it has to stay the node's path.
    entry.key = info.devnode;
    entry.friendlyName = Utf8ToWide(info.name);
    entry.devicePath = RenderDevicePath(info.vid, info.pid, info.interfaceNumber, info.instance);
    params->devices->push_back(std::move(entry));
  }
  return S_OK;
}

HRESULT OpenDevice(void* p) {
  auto* params = static_cast<OpenDeviceParams*>(p);
  HRESULT hr;
  // On success the caller owns the raw pointer until CloseDevice deletes it. On failure Open
  // returns null, so the device is null and hr holds the reason.
  params->device = V4l2Device::Open(params->entry->key, &hr).release();
  return hr;
}

HRESULT CloseDevice(void* p) {
  // The destructor stops a stream that is still running before the descriptor closes.
  delete Device(static_cast<CloseDeviceParams*>(p)->device);
  return S_OK;
}

HRESULT GetCaps(void* p) {
  auto* params = static_cast<GetCapsParams*>(p);
  // A still pin gets an empty list and success, not an error.
  if (params->pin == PinKind::kStill) {
    params->caps->clear();
    return S_OK;
  }
  *params->caps = Device(params->device)->Caps();
  return S_OK;
}

HRESULT GetControlRange(void* p) {
  auto* params = static_cast<ControlParams*>(p);
  return Device(params->device)->GetRange(params);
}

HRESULT GetControl(void* p) {
  auto* params = static_cast<ControlParams*>(p);
  return Device(params->device)->GetControl(params);
}

HRESULT SetControl(void* p) {
  auto* params = static_cast<ControlParams*>(p);
  return Device(params->device)->SetControl(*params);
}

HRESULT StartStream(void* p) {
  auto* params = static_cast<StartStreamParams*>(p);
  if (params->pin != PinKind::kCapture) return VFW_E_NOT_FOUND;
  return Device(params->device)->Start(params->format, params->sink);
}

HRESULT StopStream(void* p) {
  auto* params = static_cast<StopStreamParams*>(p);
  if (params->pin != PinKind::kCapture) return S_FALSE;
  return Device(params->device)->Stop();
}

HRESULT TriggerStill(void*) { return VFW_E_NOT_FOUND; }

}  // namespace
}  // namespace v4l2

// The functions are listed by position and each casts its void pointer to its own parameter
// struct, so a swapped pair would still compile but read the wrong struct.
const BackendTable kV4l2Backend = {
    "v4l2",
    {
        &v4l2::EnumDevices,
        &v4l2::OpenDevice,
        &v4l2::CloseDevice,
        &v4l2::GetCaps,
        &v4l2::GetControlRange,
        &v4l2::GetControl,
        &v4l2::SetControl,
        &v4l2::StartStream,
        &v4l2::StopStream,
        &v4l2::TriggerStill,
    },
};

}  // namespace capture
}  // namespace w32
