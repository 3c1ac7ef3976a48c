// A device holder for pipeline tests: the frames, crop box and capture size
// are what the test puts in, and every request is counted.
#pragma once

#include "api/pipeline/capture_holder.h"

namespace mvcam_test {

class ScriptedCaptureHolder : public mvcam::CaptureHolder {
 public:
  cv::Mat displayFrame, sourceFrame, composedFrame;
  RECT cropBox{};
  bool hasDisplay = true;
  int32_t sourceWidth = 0, sourceHeight = 0;
  int displayFetches = 0, sourceFetches = 0, composedFetches = 0;

  cv::Mat GetDisplayFrame() override;
  cv::Mat GetSourceFrame() override;
  cv::Mat GetComposedFrame() override;
  bool GetCropRect(RECT& box) override;
  void GetResolution(int32_t& width, int32_t& height) override;
};

}  // namespace mvcam_test
