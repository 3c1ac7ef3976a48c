/*
 * Runs a captured frame through the capture steps and hands the outcome to SaveFrameToFile. The
 * three entry points differ in where the frame comes from and which steps run, and share Guarded,
 * which checks the holder and turns exceptions into codes. Inside a run, each step reads `picture`
 * and fills `next`, which becomes the following step's picture; the file step comes last, so an
 * earlier failure leaves the file untouched.
 */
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
  // Taken before any cut: a 640 x 480 frame cut to an upright 200 x 300 page still counts as
  // landscape when ResizeStep chooses its factors. A square frame does not.
  bool landscape = picture.cols > picture.rows;
  cv::Mat next;
  int code;
  if (perspective && settings.perspective == 1) {
    if ((code = PerspectiveStep(picture, settings, next)) != err::kOk) return code;
    // Copies only the header, so the next step receives `picture` and `next` on the same pixels
    // and must not overwrite its input through `result`.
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

// Cut page, resize and file: what a face capture runs.
int RunFaceSteps(cv::Mat picture, CaptureHolder& holder, const wchar_t* path, const DeviceSettings& settings) {
  if (picture.empty()) return err::kEmptyImage;
  bool landscape = picture.cols > picture.rows;
  cv::Mat next;
  int code;
  if ((code = CutPageStep(picture, holder, settings, next)) != err::kOk) return code;
  picture = next;
  if ((code = ResizeStep(picture, holder, settings, landscape, next)) != err::kOk) return code;
  return SaveFrameToFile(path, next, settings);
}

// The image library reports pictures it cannot take, and memory that runs
// out for a large frame, by exceptions; they end the capture as an
// unusable picture instead of leaving the export.
template <class Steps>
int Guarded(CaptureHolder* holder, Steps steps) {
  // Checked first, because the steps take the holder by reference.
  if (!holder) return err::kNotStarted;
  try {
    return steps(*holder);
  } catch (const cv::Exception&) {
    return err::kEmptyImage;
  } catch (const std::bad_alloc&) {
    return err::kEmptyImage;
  }
}

}  // namespace

int RunCapturePipeline(CaptureHolder* holder, const wchar_t* path, const DeviceSettings& settings) {
  return Guarded(holder, [&](CaptureHolder& h) {
    // The frame is fetched inside the guarded call, so an exception while copying it is turned
    // into a code too.
    cv::Mat frame = settings.stillPinChosen ? h.GetSourceFrame() : h.GetDisplayFrame();
    return RunSteps(frame, h, path, settings, true);
  });
}

int RunCombinedCapturePipeline(CaptureHolder* holder, const wchar_t* path, const DeviceSettings& settings) {
  return Guarded(holder, [&](CaptureHolder& h) { return RunSteps(h.GetComposedFrame(), h, path, settings, false); });
}

int RunFaceCapturePipeline(CaptureHolder* holder, const cv::Mat& frame, const wchar_t* path,
                           const DeviceSettings& settings) {
  return Guarded(holder, [&](CaptureHolder& h) { return RunFaceSteps(frame, h, path, settings); });
}

}  // namespace mvcam
