// The image-processing object of the capture pipeline's enhancement step.
// It carries no state; each step makes one for the duration of the call.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

class CImageProcess {
 public:
  virtual ~CImageProcess();
  // See mvcam::EnhanceColorDocument.
  bool EnhanceColorDocument(const cv::Mat& source, cv::Mat& destination);
};

}  // namespace mvcam
