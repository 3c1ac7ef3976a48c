/*
 * Hands the page to the free function and returns its result unchanged.
 */
#include "imaging/document/image_process.h"

#include "imaging/document/enhance_color_document.h"

namespace mvcam {

CImageProcess::~CImageProcess() = default;

bool CImageProcess::EnhanceColorDocument(const cv::Mat& source, cv::Mat& destination) {
  // Without the qualifier the member would call itself.
  return mvcam::EnhanceColorDocument(source, destination);
}

}  // namespace mvcam
