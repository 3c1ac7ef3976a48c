/*
 * Hands out clones of the pictures a test has stored and counts each frame request, so a pipeline
 * step that changes its picture leaves the stored one intact for the next capture.
 */
#include "scripted_capture_holder.h"

namespace mvcam_test {

cv::Mat ScriptedCaptureHolder::GetDisplayFrame() {
  ++displayFetches;
  return displayFrame.clone();
}

cv::Mat ScriptedCaptureHolder::GetSourceFrame() {
  ++sourceFetches;
  return sourceFrame.clone();
}

cv::Mat ScriptedCaptureHolder::GetComposedFrame() {
  ++composedFetches;
  return composedFrame.clone();
}

bool ScriptedCaptureHolder::GetCropRect(RECT& box) {
  box = RECT{};
  if (!hasDisplay) return false;
  box = cropBox;
  return true;
}

void ScriptedCaptureHolder::GetResolution(int32_t& width, int32_t& height) {
  width = sourceWidth;
  height = sourceHeight;
}

}  // namespace mvcam_test
