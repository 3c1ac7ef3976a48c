/*
 * Keeps one state object per camera key in a process-wide map, so handles opened with the same key
 * share controls and fault counts.
 */
#include "capture/virtual/shared_camera.h"

namespace w32 {
namespace capture {
namespace virtualcam {

std::shared_ptr<SharedCamera> SharedCameraFor(const std::string& key, const CameraDescription& description) {
  static std::mutex mutex;
  // Allocated once and not deleted, so it outlives static destruction; entries stay, and a later
  // description for a known key is ignored.
  static auto* cameras = new std::map<std::string, std::shared_ptr<SharedCamera>>();
  std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<SharedCamera>& camera = (*cameras)[key];
  if (!camera) {
    camera = std::make_shared<SharedCamera>();
    for (const auto& [id, control] : description.procAmp)
      camera->procAmp[id] = {control.range.defaultValue, control.startsAuto};
    for (const auto& [id, control] : description.cameraControl)
      camera->cameraControl[id] = {control.range.defaultValue, control.startsAuto};
  }
  return camera;
}

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
