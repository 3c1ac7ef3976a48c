// The virtual camera description file: any text gives a list of cameras
// (sections with bad lines left out), never a crash or a runaway size.
#include "capture/virtual/camera_description.h"

#include "fuzz_root.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return UseFreshW32Root("virtual_camera_fuzz"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  w32::capture::virtualcam::CameraList list;
  w32::capture::virtualcam::ParseDeviceFile(text, "/nonexistent-folder", &list);
  for (const auto& camera : list.cameras)
    for (const auto& format : camera.formats) (void)format;
  return 0;
}
