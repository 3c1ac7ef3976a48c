/*
 * Loads two image files, pastes both onto one white canvas and saves it as a third. MergeTwoImages
 * rejects an unknown layout before it opens a file, then takes the larger depth of the two, which
 * decides both the canvas channels and the colour mode of the saved file. The two Merge functions
 * only differ in how they size the canvas and where they put the second picture.
 */
#include "api/multipage/merge_images.h"

#include <w32/imaging.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <new>

#include "api/frame/error_codes.h"
#include "api/pipeline/save_frame_to_file.h"
#include "api/settings/device_settings.h"
#include "imaging/files/bitmap_rows.h"

namespace mvcam {

namespace {

// OpenCV takes rows before columns, hence height first. The 255 fill is what stays visible where
// neither picture reaches.
cv::Mat Canvas(int width, int height, int depth) {
  return cv::Mat(height, width, depth >= 24 ? CV_8UC3 : CV_8UC1, cv::Scalar::all(255));
}

// A grey picture widened to three equal channels for a colour canvas.
void CopyInto(const cv::Mat& picture, cv::Mat& canvas, cv::Point at) {
  // A view onto the canvas pixels, not a copy. Its size and type already match the result, so both
  // branches below write straight into the canvas; a picture reaching outside it makes OpenCV
  // throw.
  cv::Mat target = canvas(cv::Rect(at, picture.size()));
  if (picture.channels() == canvas.channels())
    picture.copyTo(target);
  else
    cv::cvtColor(picture, target, cv::COLOR_GRAY2BGR);
}

// 24 gives 0, 8 gives 1 and 1 gives 2.
int ColorModeOfDepth(int depth) {
  if (depth >= 24) return 0;
  return depth == 8 ? 1 : 2;
}

}  // namespace

// Pictures of 640x480 and 320x240 give a 960x480 canvas with the second starting at column 640.
cv::Mat MergeSideBySide(const cv::Mat& first, const cv::Mat& second, int depth) {
  cv::Mat canvas = Canvas(first.cols + second.cols, std::max(first.rows, second.rows), depth);
  CopyInto(first, canvas, cv::Point(0, 0));
  CopyInto(second, canvas, cv::Point(first.cols, 0));
  return canvas;
}

cv::Mat MergeOneBelowOther(const cv::Mat& first, const cv::Mat& second, int depth) {
  cv::Mat canvas = Canvas(std::max(first.cols, second.cols), first.rows + second.rows, depth);
  CopyInto(first, canvas, cv::Point(0, 0));
  CopyInto(second, canvas, cv::Point(0, first.rows));
  return canvas;
}

int MergeTwoImages(int layout, const wchar_t* first, const wchar_t* second, const wchar_t* output) {
  if (layout != kMergeSideBySide && layout != kMergeOneBelowOther) return err::kMultiPageBadAction;
  w32::Image firstBitmap, secondBitmap;
  if (firstBitmap.Load(first) != S_OK || secondBitmap.Load(second) != S_OK) return err::kEmptyImage;
  int depth = std::max(firstBitmap.GetBPP(), secondBitmap.GetBPP());
  cv::Mat firstPicture = BitmapToPicture(firstBitmap);
  cv::Mat secondPicture = BitmapToPicture(secondBitmap);
  // A file can load and still have an unusable depth, such as 32 bits; it shows here as an empty
  // picture.
  if (firstPicture.empty() || secondPicture.empty()) return err::kEmptyImage;
  DeviceSettings settings;
  ResetDeviceSettings(settings);
  settings.colorMode = ColorModeOfDepth(depth);
  // Two large pictures may make a canvas there is no memory for: an
  // unusable picture, not an exception through the export.
  try {
    cv::Mat merged = layout == kMergeSideBySide ? MergeSideBySide(firstPicture, secondPicture, depth)
                                                : MergeOneBelowOther(firstPicture, secondPicture, depth);
    return SaveFrameToFile(output, merged, settings);
  } catch (const cv::Exception&) {
    return err::kEmptyImage;
  } catch (const std::bad_alloc&) {
    return err::kEmptyImage;
  }
}

}  // namespace mvcam
