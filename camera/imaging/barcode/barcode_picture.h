// A picture to read barcodes in, in grey at its own size and at half size,
// each made when first asked for. From a JPEG file both come straight from
// the compressed data (the luminance alone, the half size by the decoder's
// own scaling), so a read that is done at half size never decodes the
// picture whole, nor its colour.
#pragma once

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

namespace mvcam {

class BarcodePicture {
 public:
  BarcodePicture() = default;
  // Any picture (one, three or four channels).
  explicit BarcodePicture(const cv::Mat& picture);
  // The picture file at `hostPath` as M_RecognizeBarcode reads it: a JPEG
  // through its luminance, anything else through the image library in
  // colour. Empty when it cannot be read.
  static BarcodePicture FromFile(const std::string& hostPath);

  bool empty() const { return size_.area() <= 0; }
  cv::Size size() const { return size_; }
  // Grey, continuous; empty when the picture is.
  const cv::Mat& Whole();
  // Grey at half the size (rounded up from a JPEG, down otherwise).
  const cv::Mat& Half();
  // Whether Half() is decoded on its own, apart from Whole() (a JPEG): the
  // two may then be made on two threads at once. Otherwise Half() is made
  // from Whole().
  bool DecodesHalfApart() const { return !jpeg_.empty(); }

 private:
  cv::Mat picture_;                  // as given, or as read (not a JPEG)
  std::vector<unsigned char> jpeg_;  // the file's bytes, when a JPEG
  cv::Size size_;
  cv::Mat whole_, half_;
};

}  // namespace mvcam
