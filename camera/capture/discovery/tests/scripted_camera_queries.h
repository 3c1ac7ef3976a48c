// Camera queries answered from a script, for the tests of discovery and
// the session logic above it. Every query counts as one open.
#pragma once

#include "capture/discovery/camera_queries.h"

#include <string>
#include <utility>
#include <vector>

namespace mvcam {
namespace scripted {

struct Camera {
  std::wstring vid;
  std::wstring pid;
  PropertyRange sharpness;
  bool gainReadable = true;
  bool stillPin = false;
  std::vector<std::pair<int32_t, int32_t>> yuy2Sizes;
  std::vector<std::pair<int32_t, int32_t>> mjpgSizes;  // MJPG is offered when not empty
};

// The cameras present, in the order the system lists them. Resets the
// counters.
void SetCameras(std::vector<Camera> cameras);

struct Counts {
  int enumerations = 0;
  int opens = 0;
};
Counts QueryCounts();

// A camera of the given class: Sharpness default and maximum.
Camera MakeCamera(const wchar_t* vid, const wchar_t* pid, long sharpnessDefault, long sharpnessMaximum,
                  std::vector<std::pair<int32_t, int32_t>> sizes = {{640, 480}});

}  // namespace scripted
}  // namespace mvcam
