#include "api/pipeline/run_capture_pipeline.h"

#include <new>

#include "api/frame/error_codes.h"
#include "api/pipeline/capture_steps.h"
#include "api/pipeline/save_frame_to_file.h"

namespace mvcam {

namespace {

int RunSteps(cv::Mat picture, CaptureHolder& holder, const wchar_t* path, const DeviceSettings& settings,
             bool perspective) {
  if (picture.empty()) return err::kEmptyImage;
  bool landscape = picture.cols > picture.rows;
  cv::Mat next;
  int code;
  if (perspective && settings.perspective == 1) {
    if ((code = PerspectiveStep(picture, settings, next)) != err::kOk) return code;
    picture = next;
  }
  if ((code = CutPageStep(picture, holder, settings, next)) != err::kOk) return code;
  picture = next;
  if ((code = ResizeStep(picture, holder, settings, landscape, next)) != err::kOk) return code;
  picture = next;
  if ((code = ColorModeStep(picture, settings, next)) != err::kOk) return code;
  picture = next;
  if (settings.enhance == 1) {
    if ((code = EnhanceStep(picture, settings, next)) != err::kOk) return code;
    picture = next;
  }
  return SaveFrameToFile(path, picture, settings);
}

// The image library reports pictures it cannot take, and memory that runs
// out for a large frame, by exceptions; they end the capture as an
// unusable picture instead of leaving the export.
template <class Fetch>
int Guarded(CaptureHolder* holder, const wchar_t* path, const DeviceSettings& settings, bool perspective,
            Fetch fetch) {
  if (!holder) return err::kNotStarted;
  try {
    return RunSteps(fetch(*holder), *holder, path, settings, perspective);
  } catch (const cv::Exception&) {
    return err::kEmptyImage;
  } catch (const std::bad_alloc&) {
    return err::kEmptyImage;
  }
}

}  // namespace

int RunCapturePipeline(CaptureHolder* holder, const wchar_t* path, const DeviceSettings& settings) {
  return Guarded(holder, path, settings, true, [&settings](CaptureHolder& h) {
    return settings.stillPinChosen ? h.GetSourceFrame() : h.GetDisplayFrame();
  });
}

int RunCombinedCapturePipeline(CaptureHolder* holder, const wchar_t* path, const DeviceSettings& settings) {
  return Guarded(holder, path, settings, false, [](CaptureHolder& h) { return h.GetComposedFrame(); });
}

}  // namespace mvcam
