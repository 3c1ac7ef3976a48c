/*
 * Builds still pictures from the display's newest frame. ComposeNewestFrame copies the frame into
 * a 24-bit image and lets the canvas draw its objects on it. AppendCutImages composes the same
 * way, copies the result back into a matrix and cuts that, so the cuts carry the drawn objects
 * too. Both only read the core, and return 1 when the image cannot be made.
 */
#include "capture/display/frame_picture.h"

#include "capture/weak_link.h"
#include "imaging/canvas/object_container.h"

#include <algorithm>
#include <cstring>

#if __has_include("imaging/geometry/rotated_cut.h")
#include "imaging/geometry/rotated_cut.h"
#else
namespace mvcam {
// The upright cut of the page geometry. Without that component in the
// build no outline other than the whole frame is ever found, and that one
// is cut as its upright box.
cv::Mat CropRotatedRect(const cv::Mat& source, const cv::RotatedRect& rect) __attribute__((weak));
}  // namespace mvcam
#endif

namespace mvcam {

namespace {

// The fallback clips the upright box to the picture, since a bounding box may reach past the
// edges, and clones the part so that a small cut does not keep the whole picture's memory alive.
cv::Mat CutOutline(const cv::Mat& picture, const cv::RotatedRect& outline) {
  if (Linked(&CropRotatedRect)) return CropRotatedRect(picture, outline);
  if (outline.size.width < 1 || outline.size.height < 1) return cv::Mat();
  const cv::Rect box = outline.boundingRect() & cv::Rect(0, 0, picture.cols, picture.rows);
  return box.area() > 0 ? picture(box).clone() : cv::Mat();
}

}  // namespace

bool CopyMatToImage(const cv::Mat& matrix, w32::Image* image) {
  if (!image || matrix.empty() || matrix.channels() != 3 || matrix.depth() != CV_8U) return false;
  if (!image->Create(matrix.cols, matrix.rows, 24)) return false;
  const size_t row = static_cast<size_t>(matrix.cols) * 3;
  // Rows are addressed one at a time because the image stores them bottom-up and pads them to four
  // bytes: a row of 5 pixels has 15 bytes to copy but takes 16.
  for (int y = 0; y < matrix.rows; ++y) std::memcpy(image->GetPixelAddress(0, y), matrix.ptr(y), row);
  return true;
}

cv::Mat CopyImageToMat(const w32::Image& image) {
  if (image.IsNull() || image.GetBPP() != 24) return cv::Mat();
  cv::Mat matrix(image.GetHeight(), image.GetWidth(), CV_8UC3);
  const size_t row = static_cast<size_t>(matrix.cols) * 3;
  for (int y = 0; y < matrix.rows; ++y) std::memcpy(matrix.ptr(y), image.GetPixelAddress(0, y), row);
  return matrix;
}

LRESULT ComposeNewestFrame(const DisplayCore& core, CObjectContainer* canvas, w32::Image* image) {
  if (!image || core.newestFrame.empty()) return 1;
  if (!CopyMatToImage(core.newestFrame, image)) return 1;
  if (canvas) canvas->DrawObjectsToImage(image);
  return 0;
}

LRESULT AppendCutImages(const DisplayCore& core, CObjectContainer* canvas,
                        std::vector<cv::Mat>* images) {
  if (!images || core.newestFrame.empty()) return 1;
  const std::vector<cv::RotatedRect> outlines = core.outlines;
  w32::Image composed;
  if (ComposeNewestFrame(core, canvas, &composed) != 0) return 1;
  cv::Mat picture = CopyImageToMat(composed);
  if (core.outlineMode.load() && !outlines.empty()) {
    for (const cv::RotatedRect& outline : outlines) {
      cv::Mat cut = CutOutline(picture, outline);
      // An outline that gives no cut is skipped, so there may be fewer images than outlines and
      // the result is still 0.
      if (!cut.empty()) images->push_back(cut);
    }
    return 0;
  }
  RECT box{};
  if (canvas && canvas->GetObjectInfo(0, &box)) {
    // In a picture 640 wide, a box from -10 to 50 becomes 0 to 50. One from 700 to 800 becomes 700
    // to 640, a negative width, and so appends nothing.
    box.left = std::max<LONG>(box.left, 0);
    box.top = std::max<LONG>(box.top, 0);
    box.right = std::min<LONG>(box.right, picture.cols);
    box.bottom = std::min<LONG>(box.bottom, picture.rows);
    if (box.right - box.left > 0 && box.bottom - box.top > 0)
      images->push_back(
          picture(cv::Rect(box.left, box.top, box.right - box.left, box.bottom - box.top)).clone());
    return 0;
  }
  images->push_back(picture);
  return 0;
}

}  // namespace mvcam
