/*
 * Owns one packed BGR buffer that SetData and SetRotated refill and the crop methods copy out of.
 * Both writers call Reserve before they touch the size or the pixels. Pictures handed out are
 * clones, so they outlive later refills.
 */
#include "capture/handoff/bgr24_data.h"

#include "capture/handoff/rotate_image.h"

#include <cstring>
#include <new>

namespace mvcam {

CBGR24Data::~CBGR24Data() = default;

bool CBGR24Data::Reserve(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // 640 x 480 and 480 x 640 both need 921600 bytes, so a turned frame reuses the buffer. Reserve
  // leaves the new size for its caller to record.
  bool same = (width == width_ && height == height_) || (width == height_ && height == width_);
  if (same && data_) return true;
  data_.reset(new (std::nothrow) BYTE[static_cast<size_t>(width) * height * 3]);
  if (!data_) {
    width_ = height_ = 0;
    return false;
  }
  return true;
}

bool CBGR24Data::SetData(int width, int height, const BYTE* bytes) {
  if (!bytes || !Reserve(width, height)) return false;
  width_ = width;
  height_ = height;
  std::memcpy(data_.get(), bytes, static_cast<size_t>(width) * height * 3);
  return true;
}

bool CBGR24Data::GetFrameSize(int* width, int* height) const {
  if (!data_) return false;
  if (width) *width = width_;
  if (height) *height = height_;
  return true;
}

cv::Mat CBGR24Data::CropToImage(int left, int top, int right, int bottom) const {
  if (!data_ || left < 0 || top < 0 || right > width_ || bottom > height_ || right <= left ||
      bottom <= top)
    return cv::Mat();
  // This Mat only borrows the buffer; the clone below gives the result its own pixels.
  cv::Mat whole(height_, width_, CV_8UC3, data_.get());
  return whole(cv::Rect(left, top, right - left, bottom - top)).clone();
}

cv::Mat CBGR24Data::ToImage() const { return CropToImage(0, 0, width_, height_); }

bool CBGR24Data::SetRotated(int degrees, int width, int height, const BYTE* bytes) {
  if (!bytes || !Reserve(width, height)) return false;
  // A quarter turn however it is written (450 turns like 90).
  int turn = degrees % 360;
  // At 90 degrees a 640 x 480 source is recorded as 480 x 640.
  bool swap = turn == 90 || turn == 270;
  width_ = swap ? height : width;
  height_ = swap ? width : height;
  return RotateBgrBuffer(degrees, width, height, bytes, data_.get());
}

}  // namespace mvcam
