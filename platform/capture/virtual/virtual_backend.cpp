// The backend table of the virtual cameras (W32_VIRTUAL_CAMERAS).
#include "capture/backends.h"
#include "capture/debug.h"
#include "capture/device_path.h"
#include "capture/virtual/camera_description.h"
#include "capture/virtual/virtual_device.h"
#include "capture/virtual/virtual_microphone.h"

#include <w32/capture/capture_errors.h>
#include <w32/error.h>
#include <w32/unicode.h>

namespace w32 {
namespace capture {
namespace virtualcam {
namespace {

// Joins list path, digest and position, as in "path|digest|0" for the first camera. A list with
// another digest gives other keys, so entries listed earlier no longer match in OpenDevice and the
// shared camera state starts afresh.
std::string KeyOf(const CameraList& list, size_t index) {
  return list.path + "|" + list.digest + "|" + std::to_string(index);
}

// The prefix keeps microphone 0 and camera 0 of one list from having the same key.
std::string MicrophoneKey(const CameraList& list, size_t index) {
  return "mic|" + KeyOf(list, index);
}

// An unchecked downcast: it relies on OpenDevice handing out nothing but VirtualSource objects.
VirtualSource* Device(BackendDevice* device) { return static_cast<VirtualSource*>(device); }

// Reads the list anew on each call and appends to the caller's vector without clearing it. When
// the list can't be loaded the call still succeeds and adds nothing.
HRESULT EnumDevices(void* p) {
  auto* params = static_cast<EnumDevicesParams*>(p);
  CameraList list;
  if (!LoadCameraList(&list)) return S_OK;
  if (params->category == DeviceCategory::kAudio) {
    for (size_t i = 0; i < list.microphones.size(); ++i) {
      DeviceEntry entry;
      entry.category = DeviceCategory::kAudio;
      entry.key = MicrophoneKey(list, i);
      entry.friendlyName = Utf8ToWide(list.microphones[i].name);
      params->devices->push_back(std::move(entry));
    }
    return S_OK;
  }
  for (size_t i = 0; i < list.cameras.size(); ++i) {
    const CameraDescription& description = list.cameras[i];
    std::string key = KeyOf(list, i);
    auto shared = SharedCameraFor(key, description);
    {
      // Presence can change on a capture thread, hence the lock. A lost camera is skipped, but its
      // index stays used, so the keys of the cameras after it don't shift.
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (!shared->present) continue;
    }
    DeviceEntry entry;
    entry.category = DeviceCategory::kVideo;
    entry.key = key;
    entry.friendlyName = Utf8ToWide(description.name);
    entry.devicePath = RenderDevicePath(description.vid, description.pid, 0, description.instance);
    params->devices->push_back(std::move(entry));
  }
  return S_OK;
}

// Finds the device by building the keys again from the current list and comparing them with the
// listed entry.
HRESULT OpenDevice(void* p) {
  auto* params = static_cast<OpenDeviceParams*>(p);
  // Cleared first, so the failure returns below leave a null device.
  params->device = nullptr;
  CameraList list;
  if (!LoadCameraList(&list)) return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
  for (size_t i = 0; i < list.microphones.size(); ++i) {
    if (MicrophoneKey(list, i) != params->entry->key) continue;
    params->device = new VirtualMicrophone(list.microphones[i]);
    return S_OK;
  }
  for (size_t i = 0; i < list.cameras.size(); ++i) {
    std::string key = KeyOf(list, i);
    if (key != params->entry->key) continue;
    const CameraDescription& description = list.cameras[i];
    auto shared = SharedCameraFor(key, description);
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (!shared->present) return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
      // The count lives in the shared state and so spans handles: with openFailures at 2, the
      // first two opens fail and the third gets through.
      if (shared->opensFailed < description.faults.openFailures) {
        ++shared->opensFailed;
        WARN("virtual camera %s: open %d fails as asked", description.name.c_str(), shared->opensFailed);
        return HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
      }
    }
    // The caller holds this object until CloseDevice deletes it; the shared state lives on in the
    // map.
    params->device = new VirtualDevice(description, shared);
    return S_OK;
  }
  // The file changed since the device was listed: that camera is gone.
  return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
}

// Deleting runs the source's destructor, which stops its streams and joins their threads before
// this returns.
HRESULT CloseDevice(void* p) {
  delete Device(static_cast<CloseDeviceParams*>(p)->device);
  return S_OK;
}

HRESULT GetCaps(void* p) {
  auto* params = static_cast<GetCapsParams*>(p);
  return Device(params->device)->GetCaps(params->pin, params->caps);
}

// The result travels back inside the caller's params, as it does for GetControl; SetControl only
// reads them.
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
  return Device(params->device)->Start(params->pin, params->format, params->sink);
}

HRESULT StopStream(void* p) {
  auto* params = static_cast<StopStreamParams*>(p);
  return Device(params->device)->Stop(params->pin);
}

HRESULT TriggerStill(void* p) {
  return Device(static_cast<TriggerStillParams*>(p)->device)->TriggerStill();
}

}  // namespace
}  // namespace virtualcam

// The entries are matched by position. They all have the same signature, so two in the wrong order
// would still compile and send calls to the wrong handler.
const BackendTable kVirtualBackend = {
    "virtual",
    {
        &virtualcam::EnumDevices,
        &virtualcam::OpenDevice,
        &virtualcam::CloseDevice,
        &virtualcam::GetCaps,
        &virtualcam::GetControlRange,
        &virtualcam::GetControl,
        &virtualcam::SetControl,
        &virtualcam::StartStream,
        &virtualcam::StopStream,
        &virtualcam::TriggerStill,
    },
};

}  // namespace capture
}  // namespace w32
