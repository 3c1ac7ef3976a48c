#include "imaging/geometry/cut_page.h"

#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/rotated_cut.h"

#include <opencv2/core.hpp>

#include <new>

namespace mvcam {

bool CutPageAuto(cv::Mat& result, int margin, int medianAperture, int gradientAperture,
                 float scale, float minAreaFraction, const cv::Mat& source,
                 double thresholdFactor) {
  cv::RotatedRect outline;
  if (!FindDocumentOutline(outline, medianAperture, gradientAperture, scale, minAreaFraction,
                           source, thresholdFactor))
    return false;
  if (margin < 0) {
    outline.size.width -= 2.0f * margin;
    outline.size.height -= 2.0f * margin;
  }
  cv::Mat cut;
  // An outline OpenCV cannot cut (a frame of a few pixels) leaves the
  // picture uncut, as a cut that leaves nothing does.
  try {
    cut = CutRotatedRect(source, outline);
  } catch (const cv::Exception&) {
    return true;
  } catch (const std::bad_alloc&) {
    return true;
  }
  if (cut.empty()) return true;
  if (margin < 0) {
    result = cut;
  } else if (cut.cols > 2LL * margin && cut.rows > 2LL * margin) {
    result = cut(cv::Rect(margin, margin, cut.cols - 2 * margin, cut.rows - 2 * margin)).clone();
  }
  return true;
}

}  // namespace mvcam
