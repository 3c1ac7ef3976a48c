// mvcam::CBGR24Data: the display's current-frame buffer, 3 bytes a pixel
// in blue, green, red order, rows top-down without padding.
#pragma once

#include <w32/types.h>

#include <opencv2/core/mat.hpp>

#include <memory>

namespace mvcam {

class CBGR24Data {
 public:
  CBGR24Data() = default;
  virtual ~CBGR24Data();
  CBGR24Data(const CBGR24Data&) = delete;
  CBGR24Data& operator=(const CBGR24Data&) = delete;

  // Copies a width x height frame. The buffer is kept when the size is the
  // old one in either order; false (and an empty frame) when it cannot be
  // had or for null bytes.
  bool SetData(int width, int height, const BYTE* bytes);
  // False when there is no data.
  bool GetFrameSize(int* width, int* height) const;
  // The pixels inside [left, right) x [top, bottom) as a new picture; an
  // empty picture without data or for a rectangle that leaves the frame.
  cv::Mat CropToImage(int left, int top, int right, int bottom) const;
  cv::Mat ToImage() const;
  // The frame turned by `degrees` (RotateBgrBuffer); width and height are
  // the source's and are swapped for quarter turns.
  bool SetRotated(int degrees, int width, int height, const BYTE* bytes);

  BYTE* data() const { return data_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool Reserve(int width, int height);

  std::unique_ptr<BYTE[]> data_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace mvcam
