#include "api/capture_exports/capture_device.h"

#include "api/frame/error_codes.h"
#include "api/pipeline/run_capture_pipeline.h"
#include "api/session/session.h"

namespace mvcam {

int CaptureDevice(CMVCameraInterfacePrivate& session, int device, const wchar_t* path) {
  if (device < 0 || device > 3) return err::kBadDevice;
  // The capture works on the settings as they stand now; exports that
  // change them meanwhile do not reach it.
  DeviceSettings settings = session.Settings(device == 3 ? 0 : device);
  if (device == 3) return RunCombinedCapturePipeline(session.Holder(0), path, settings);
  return RunCapturePipeline(session.Holder(device), path, settings);
}

}  // namespace mvcam
