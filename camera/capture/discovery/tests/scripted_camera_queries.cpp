/*
 * Answers the camera queries from a global list of made-up cameras, so discovery can run without a
 * device. SetCameras installs the list and clears the counters, the queries then search it by id
 * pair, and QueryCounts reports how often they did. List and counters are shared without a lock,
 * so set-up and queries must not overlap on different threads.
 */
#include "scripted_camera_queries.h"

#include "capture/devices/resolution_tables.h"

namespace mvcam {
namespace scripted {

namespace {

std::vector<Camera> g_cameras;
Counts g_counts;

// Counts before it checks the ids, so failed lookups show up as well. The first of two equal pairs
// wins, and the pointer holds only until the next SetCameras.
const Camera* Find(const wchar_t* vid, const wchar_t* pid) {
  ++g_counts.opens;
  if (!vid || !pid || !vid[0] || !pid[0]) return nullptr;
  for (const Camera& c : g_cameras)
    if (c.vid == vid && c.pid == pid) return &c;
  return nullptr;
}

}  // namespace

void SetCameras(std::vector<Camera> cameras) {
  g_cameras = std::move(cameras);
  g_counts = {};
}

Counts QueryCounts() { return g_counts; }

Camera MakeCamera(const wchar_t* vid, const wchar_t* pid, long sharpnessDefault, long sharpnessMaximum,
                  std::vector<std::pair<int32_t, int32_t>> sizes) {
  Camera c;
  c.vid = vid;
  c.pid = pid;
  // The maximum comes before the default here, the reverse of the parameter order.
  c.sharpness = {0, sharpnessMaximum, 1, sharpnessDefault, 2};
  c.yuy2Sizes = std::move(sizes);
  return c;
}

}  // namespace scripted

// Raises its own counter and leaves the opens alone.
void EnumerateVideoDevices(VideoDeviceList& list) {
  ++scripted::g_counts.enumerations;
  list.clear();
  for (const scripted::Camera& c : scripted::g_cameras) list.push_back(MakeVideoDeviceEntry(c.vid, c.pid));
}

ModelProbe ProbeCameraRanges(const wchar_t* vid, const wchar_t* pid) {
  ModelProbe probe;
  if (const scripted::Camera* c = scripted::Find(vid, pid)) {
    probe.sharpness = c->sharpness;
    probe.gainRangeRead = c->gainReadable;
  }
  return probe;
}

bool HasMjpgFormat(const wchar_t* vid, const wchar_t* pid) {
  const scripted::Camera* c = scripted::Find(vid, pid);
  return c && !c->mjpgSizes.empty();
}

bool HasStillPin(const wchar_t* vid, const wchar_t* pid) {
  const scripted::Camera* c = scripted::Find(vid, pid);
  return c && c->stillPin;
}

void ReadDeviceResolutions(ResolutionList& list, const wchar_t* vid, const wchar_t* pid, bool mjpg) {
  list.clear();
  const scripted::Camera* c = scripted::Find(vid, pid);
  if (!c) return;
  // Without MJPG sizes, a request for MJPG falls back to the YUY2 sizes.
  for (auto& [w, h] : mjpg && !c->mjpgSizes.empty() ? c->mjpgSizes : c->yuy2Sizes) AddReportedResolution(list, w, h);
}

}  // namespace mvcam
