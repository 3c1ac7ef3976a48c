// The numbered table through which the graph code reaches devices. Graph
// and pin code include no host header: each backend (v4l2/, virtual/)
// fills one table, and every entry takes one parameter struct.
#pragma once

#include <w32/capture/media_type.h>

#include <string>
#include <vector>

namespace w32 {
namespace capture {

enum class DeviceCategory : int { kVideo = 0, kAudio = 1 };
enum class PinKind : int { kCapture = 0, kStill = 1 };
enum class ControlSet : int { kVideoProcAmp = 0, kCameraControl = 1 };

// One format a pin can deliver. Video: subtype, size and the frame
// intervals allowed. Audio: PCM with rate, channels and sample bits.
struct StreamCap {
  GUID majortype = GUID_NULL;
  GUID subtype = GUID_NULL;
  LONG width = 0;
  LONG height = 0;
  REFERENCE_TIME minInterval = 0;
  REFERENCE_TIME maxInterval = 0;
  DWORD samplesPerSec = 0;
  WORD channels = 0;
  WORD bitsPerSample = 0;
};

// What a pin asks the device to stream: one capability and the frame
// interval to use (0: the device's own).
struct StreamFormat {
  StreamCap cap;
  REFERENCE_TIME interval = 0;
};

struct ControlRange {
  LONG min = 0;
  LONG max = 0;
  LONG step = 0;
  LONG defaultValue = 0;
  LONG caps = 0;  // the flags the control accepts (1 auto, 2 manual)
};

// A device as a backend lists it.
struct DeviceEntry {
  int backend = -1;
  DeviceCategory category = DeviceCategory::kVideo;
  std::string key;           // the backend's own name for the device
  std::wstring friendlyName;
  std::wstring devicePath;   // empty for a device without one
};

// An open device; each backend derives its own.
class BackendDevice {
 public:
  virtual ~BackendDevice() = default;
};

// Receives a stream's frames and troubles, on the backend's streaming
// thread. No call arrives after kStopStream returned.
class StreamSink {
 public:
  virtual void OnFrame(const BYTE* data, size_t length, REFERENCE_TIME start,
                       REFERENCE_TIME stop) = 0;
  // removed: the device went away; false: it came back.
  virtual void OnDeviceLost(bool removed) = 0;
  virtual void OnStreamError(HRESULT error) = 0;

 protected:
  ~StreamSink() = default;
};

enum BackendCall : int {
  kEnumDevices = 0,   // EnumDevicesParams
  kOpenDevice,        // OpenDeviceParams
  kCloseDevice,       // CloseDeviceParams
  kGetCaps,           // GetCapsParams
  kGetControlRange,   // ControlParams
  kGetControl,        // ControlParams
  kSetControl,        // ControlParams
  kStartStream,       // StartStreamParams
  kStopStream,        // StopStreamParams
  kTriggerStill,      // TriggerStillParams
  kBackendCallCount
};

struct EnumDevicesParams {
  DeviceCategory category;
  std::vector<DeviceEntry>* devices;  // appended to
};
struct OpenDeviceParams {
  const DeviceEntry* entry;
  BackendDevice* device;  // out; closed with kCloseDevice
};
struct CloseDeviceParams {
  BackendDevice* device;
};
// An empty list for the still pin means the device has none.
struct GetCapsParams {
  BackendDevice* device;
  PinKind pin;
  std::vector<StreamCap>* caps;
};
struct ControlParams {
  BackendDevice* device;
  ControlSet set;
  LONG property;
  LONG value;          // in for kSetControl, out for kGetControl
  LONG flags;          // likewise
  ControlRange range;  // out for kGetControlRange
};
struct StartStreamParams {
  BackendDevice* device;
  PinKind pin;
  StreamFormat format;
  StreamSink* sink;
};
struct StopStreamParams {
  BackendDevice* device;
  PinKind pin;
};
struct TriggerStillParams {
  BackendDevice* device;
};

using BackendEntry = HRESULT (*)(void* params);

struct BackendTable {
  const char* name;
  BackendEntry calls[kBackendCallCount];
};

// The backends W32_CAPTURE_BACKENDS chooses ("v4l2,virtual" when unset),
// in listing order. A backend index stays valid for the process.
const BackendTable* BackendAt(int index);
int BackendCount();
bool BackendActive(int index);

HRESULT CallBackend(int backend, BackendCall call, void* params);

// The devices of a category that the active backends list now.
std::vector<DeviceEntry> EnumerateDevices(DeviceCategory category);

}  // namespace capture
}  // namespace w32
