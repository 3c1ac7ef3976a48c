// What all open handles of one virtual camera share, for the life of the
// process: control values, fault counters, presence and the busy stream.
#pragma once

#include "capture/virtual/camera_description.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace w32 {
namespace capture {
namespace virtualcam {

struct ControlState {
  LONG value = 0;
  bool autoMode = false;
};

struct SharedCamera {
  std::mutex mutex;
  std::map<LONG, ControlState> procAmp;
  std::map<LONG, ControlState> cameraControl;
  int opensFailed = 0;
  int runsFailed = 0;
  bool present = true;
  bool captureBusy = false;
};

// One per camera key; made from the description on first use.
std::shared_ptr<SharedCamera> SharedCameraFor(const std::string& key, const CameraDescription& description);

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
