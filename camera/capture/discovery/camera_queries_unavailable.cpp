// Camera queries of a build without the capture layer: no video input
// device is seen, so discovery finds cameras only through the streamer
// scan. Replaced by the queries over the USB camera source when that layer
// is part of the library.
#include "capture/discovery/camera_queries.h"

namespace mvcam {

void EnumerateVideoDevices(VideoDeviceList& list) { list.clear(); }

ModelProbe ProbeCameraRanges(const wchar_t*, const wchar_t*) { return {}; }

bool HasMjpgFormat(const wchar_t*, const wchar_t*) { return false; }

bool HasStillPin(const wchar_t*, const wchar_t*) { return false; }

void ReadDeviceResolutions(ResolutionList& list, const wchar_t*, const wchar_t*, bool) { list.clear(); }

}  // namespace mvcam
