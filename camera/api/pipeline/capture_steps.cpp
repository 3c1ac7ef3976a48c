/*
 * Holds the steps a captured picture can go through: perspective correction, page cutting,
 * resizing, colour reduction and enhancement. Each step takes a picture and the device settings
 * and answers with an error code; cutting and resizing also ask the holder for the crop box or the
 * source size. Where a step hands its input on, `result` shares the input's pixels instead of
 * copying them. Some failures leave `result` untouched, so the code has to be read before the
 * picture is used.
 */
#include "api/pipeline/capture_steps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "api/frame/error_codes.h"
#include "imaging/document/binarize_document.h"
#include "imaging/document/image_process.h"
#include "imaging/document/dot_cleanup.h"
#include "imaging/geometry/black_border.h"
#include "imaging/geometry/crop_rect.h"
#include "imaging/geometry/cut_page.h"
#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"

namespace mvcam {

namespace {

// The page search of the perspective and cut-page steps.
constexpr int kMedianAperture = 9;
constexpr int kGradientAperture = 3;
constexpr float kReductionScale = 0.2f;
constexpr float kPerspectiveMinArea = 0.01f;
constexpr float kCutMinArea = 0.03f;
constexpr double kThresholdFactor = 8.0;

// The black-border band of black-and-white pages, as a fraction of the size.
constexpr float kBlackBorderFraction = 0.05f;

// The cut-out of `rect`, or the whole picture when nothing could be cut.
cv::Mat CropOrWhole(const cv::Mat& picture, const cv::Rect& rect) {
  std::vector<cv::Mat> pieces;
  return CropImageRect(picture, rect, pieces) ? pieces.back() : picture;
}

cv::Mat ToGrey(const cv::Mat& picture) {
  // A grey picture is handed on as it is: the BGR conversion takes three or four channels, not
  // one.
  if (picture.channels() == 1) return picture;
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

}  // namespace

int PerspectiveStep(const cv::Mat& picture, const DeviceSettings& settings, cv::Mat& result) {
  if (picture.empty()) return err::kEmptyImage;
  if (settings.colorMode != 0) {
    result = picture;
    return err::kPerspectiveNeedsColour;
  }
  // The edges the warp looks for the page's sides in do not depend on the
  // outline: they are built on a second thread while the outline is found.
  PageEdges edges;
  auto findEdges = [&] {
    edges = FindPageEdges(picture, kMedianAperture, kReductionScale, kThresholdFactor, kGradientAperture);
  };
  std::thread beside;
  try {
    // From here until the join `edges` belongs to the second thread, and nothing else may read it.
    beside = std::thread(findEdges);
  } catch (const std::system_error&) {
  }
  cv::RotatedRect outline;
  const bool found = FindDocumentOutline(outline, kMedianAperture, kGradientAperture, kReductionScale,
                                         kPerspectiveMinArea, picture, kThresholdFactor);
  // The join comes before the early return as well: destroying a joinable std::thread ends the
  // program, and the thread writes to a local of this call.
  if (beside.joinable())
    beside.join();
  else if (found)
    findEdges();  // no thread to be had: one after the other
  if (!found) return err::kNoOutline;
  cv::Size pageSize;
  cv::Mat transform = ComputePageWarp(outline, pageSize, kMedianAperture, 0, kReductionScale, picture,
                                      kThresholdFactor, kGradientAperture, &edges);
  // An outline from which no page can be built is no outline either.
  if (transform.empty() || pageSize.width <= 0 || pageSize.height <= 0) return err::kNoOutline;
  cv::warpPerspective(picture, result, transform, pageSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
  return err::kOk;
}

// A square 1.5 times the longer side of `box`, about the same centre, then cut to the picture. A
// box from (100, 100) to (200, 220) gives side 180 and corner (60, 70); in a picture 200 wide the
// width drops to 140. A corner below zero moves to 0 while the side stays, so the square is then
// off centre.
cv::Rect FaceSquare(const RECT& box, cv::Size picture) {
  int side = static_cast<int>(std::max(box.right - box.left, box.bottom - box.top) * 1.5);
  int x0 = std::max(0, static_cast<int>((box.left - side + box.right) / 2));
  int y0 = std::max(0, static_cast<int>((box.top - side + box.bottom) / 2));
  int width = x0 + side > picture.width ? picture.width - x0 : side;
  int height = y0 + side > picture.height ? picture.height - y0 : side;
  return cv::Rect(x0, y0, width, height);
}

int CutPageStep(const cv::Mat& picture, CaptureHolder& holder, const DeviceSettings& settings, cv::Mat& result) {
  switch (settings.cutPageType) {
    case 0:
      result = picture;
      return err::kOk;
    case 1: {
      cv::Mat cut;
      bool found = CutPageAuto(cut, settings.cutMargin, kMedianAperture, kGradientAperture, kReductionScale,
                               kCutMinArea, picture, kThresholdFactor);
      // A page not found is no error here: the whole picture goes on.
      result = found && !cut.empty() ? cut : picture;
      break;
    }
    case 2: {
      RECT box{};
      holder.GetCropRect(box);
      result = CropOrWhole(picture, cv::Rect(box.left, box.top, box.right - box.left, box.bottom - box.top));
      break;
    }
    case 3:
    case 4: {
      RECT box{};
      holder.GetCropRect(box);
      result = CropOrWhole(picture, FaceSquare(box, picture.size()));
      break;
    }
    default:
      return err::kBadCutPageType;
  }
  return result.empty() ? err::kEmptyImage : err::kOk;
}

int ResizeStep(const cv::Mat& picture, CaptureHolder& holder, const DeviceSettings& settings, bool landscape,
               cv::Mat& result) {
  int32_t sourceWidth = 0, sourceHeight = 0;
  holder.GetResolution(sourceWidth, sourceHeight);
  result = picture;
  // A size that is not known gives no factor to scale by.
  if (sourceWidth > 0 && sourceHeight > 0 && settings.width > 0 && settings.height > 0) {
    // The factors compare the wanted size with the source's, not the picture's, so a cut page
    // shrinks in proportion: 800 x 600 wanted from a 1600 x 1200 source turns a 1000 x 700 cut
    // into 500 x 350.
    float fx = static_cast<float>(settings.width) / static_cast<float>(sourceWidth);
    float fy = static_cast<float>(settings.height) / static_cast<float>(sourceHeight);
    // Both factors must point the same way by more than 0.1 %; 0.5 across with 1.0 down leaves the
    // picture as it is.
    bool larger = fx > 1.001f && fy > 1.001f, smaller = fx < 0.999f && fy < 0.999f;
    if ((larger || smaller) && !picture.empty()) {
      // Without `landscape` the factors swap sides: fx 0.5 and fy 0.4 scale the width by 0.4 and
      // the height by 0.5.
      double horizontal = landscape ? fx : fy, vertical = landscape ? fy : fx;
      cv::resize(picture, result, cv::Size(), horizontal, vertical, cv::INTER_LINEAR);
    }
  }
  return result.empty() ? err::kEmptyImage : err::kOk;
}

int ColorModeStep(const cv::Mat& picture, const DeviceSettings& settings, cv::Mat& result) {
  if (settings.colorMode != 1 && settings.colorMode != 2) {
    result = picture;
    return err::kOk;
  }
  if (picture.empty()) return err::kEmptyImage;
  cv::Mat grey = ToGrey(picture);
  if (settings.colorMode == 1) {
    result = grey;
    return err::kOk;
  }
  result = BinarizeDocument(kBinarizeElementSize, grey, kBinarizeBackgroundBase, kBinarizeEdgeWeight);
  if (result.empty()) return err::kEmptyImage;
  RemoveSpecks(result);
  RemoveBlackBorder(result, kBlackBorderFraction);
  return result.empty() ? err::kEmptyImage : err::kOk;
}

int EnhanceStep(const cv::Mat& picture, const DeviceSettings& settings, cv::Mat& result) {
  if (picture.empty()) return err::kEmptyImage;
  if (settings.colorMode != 0) {
    result = picture;
    return err::kEnhanceNeedsColour;
  }
  // The enhancement writes into its source's pixels.
  cv::Mat working = picture.clone();
  CImageProcess process;
  if (!process.EnhanceColorDocument(working, result)) {
    // The picture replaces whatever the failed enhancement left in `result`, and goes out together
    // with the error code.
    result = picture;
    return err::kEnhanceFailed;
  }
  return err::kOk;
}

}  // namespace mvcam
