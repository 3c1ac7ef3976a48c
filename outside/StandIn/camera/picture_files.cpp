/*
 * Turns, copies, recolours, writes and cuts 24-bit BGR pictures with OpenCV. Frames arrive as
 * bottom-up rows and are wrapped in matrix headers without a copy; PictureOfFrame makes the
 * top-down picture that the colouring and writing steps can take. WritePicture chooses the encoder
 * by the path's extension, and CutPictureFile ends in it, so a cut file is encoded again by the
 * same rule.
 */
#include "picture_files.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

namespace standin {
namespace {

std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

void RotateBottomUp(const uint8_t* src, int width, int height, int quarterTurns, uint8_t* dst) {
  cv::Mat in(height, width, CV_8UC3, const_cast<uint8_t*>(src));
  // Negative turns land in 0..3 too: -1 % 4 is -1, plus 4 is 3, so one turn back equals three
  // forward.
  int turns = ((quarterTurns % 4) + 4) % 4;
  bool odd = turns % 2 == 1;
  // The header already has the result's size and type, so OpenCV writes into dst instead of
  // allocating.
  cv::Mat out(odd ? width : height, odd ? height : width, CV_8UC3, dst);
  // Rows run bottom-up, so a turn seen clockwise is a turn of the rows the
  // other way.
  if (turns == 0)
    in.copyTo(out);
  else if (turns == 1)
    cv::rotate(in, out, cv::ROTATE_90_COUNTERCLOCKWISE);
  else if (turns == 2)
    cv::rotate(in, out, cv::ROTATE_180);
  else
    cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE);
}

cv::Mat PictureOfFrame(const uint8_t* bgrBottomUp, int width, int height) {
  cv::Mat frame(height, width, CV_8UC3, const_cast<uint8_t*>(bgrBottomUp));
  cv::Mat picture;
  cv::flip(frame, picture, 0);
  return picture;
}

void ApplyColorStyle(cv::Mat* picture, int style) {
  if (style != 1 && style != 2) return;
  cv::Mat grey;
  cv::cvtColor(*picture, grey, cv::COLOR_BGR2GRAY);
  if (style == 2) cv::threshold(grey, grey, 127, 255, cv::THRESH_BINARY);
  cv::cvtColor(grey, *picture, cv::COLOR_GRAY2BGR);
}

bool WritePicture(const std::string& hostPath, const cv::Mat& picture, int quality) {
  std::string ext = LowerExtension(hostPath);
  try {
    if (ext == "jpg" || ext == "jpeg") {
      int q = quality == 0 ? kDefaultJpegQuality : std::clamp(quality, 1, 100);
      return cv::imwrite(hostPath, picture, {cv::IMWRITE_JPEG_QUALITY, q});
    }
    if (ext == "bmp") return cv::imwrite(hostPath, picture);
  } catch (const cv::Exception&) {
  }
  return false;
}

bool CutPictureFile(const std::string& hostPath, int left, int top, int right, int bottom) {
  cv::Mat picture = cv::imread(hostPath, cv::IMREAD_COLOR);
  if (picture.empty()) return false;
  cv::Rect wanted(left, top, right - left, bottom - top);
  // Checked before clipping: an empty wish succeeds untouched, while a real rectangle wholly
  // outside the picture fails below.
  if (wanted.width <= 0 || wanted.height <= 0) return true;
  cv::Rect inside = wanted & cv::Rect(0, 0, picture.cols, picture.rows);
  if (inside.empty()) return false;
  return WritePicture(hostPath, picture(inside).clone(), 95);
}

}  // namespace standin
