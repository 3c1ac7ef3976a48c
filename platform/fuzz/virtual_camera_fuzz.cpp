// The virtual camera description file: any text gives a list of cameras
// (sections with bad lines left out), never a crash or a runaway size.
#include "capture/virtual/camera_description.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/virtual_camera_fuzz.XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  setenv("W32_ROOT", folder, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  w32::capture::virtualcam::CameraList list;
  w32::capture::virtualcam::ParseDeviceFile(text, "/nonexistent-folder", &list);
  for (const auto& camera : list.cameras)
    for (const auto& format : camera.formats) (void)format;
  return 0;
}
