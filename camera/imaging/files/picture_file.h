// Reads a picture file as a 24-bit blue-green-red picture, for the exports
// that take a picture from the caller (pages appended to a TIFF, barcode
// pictures, watermark pictures, card photos).
#pragma once

#include <opencv2/core/mat.hpp>

#include <string>

namespace mvcam {

// An empty picture when the file cannot be read or decoded. A JPEG whose
// header declares more than kJpegPixelCap pixels is refused before it is
// decoded, and JPEG damage is never reported on standard error: JPEG files
// go through the library's own decoder (as the camera frames do), other
// formats through OpenCV.
cv::Mat ReadColourPicture(const std::string& hostPath);

}  // namespace mvcam
