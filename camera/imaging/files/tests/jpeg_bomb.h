// A decompression bomb for tests: a real, small JPEG whose frame header is
// changed to declare width x height. Decoded, it would take width x height
// x 3 bytes of memory for a few hundred bytes of file.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

namespace mvcamtest {

inline std::vector<unsigned char> JpegDeclaring(int width, int height) {
  cv::Mat picture(16, 16, CV_8UC3);
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
  std::vector<unsigned char> bytes;
  cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
  // The baseline frame header: FF C0, length (2), precision (1), height
  // (2), width (2).
  for (size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      bytes[i + 5] = static_cast<unsigned char>(height >> 8);
      bytes[i + 6] = static_cast<unsigned char>(height & 0xFF);
      bytes[i + 7] = static_cast<unsigned char>(width >> 8);
      bytes[i + 8] = static_cast<unsigned char>(width & 0xFF);
      break;
    }
  }
  return bytes;
}

inline std::string JpegDeclaringText(int width, int height) {
  std::vector<unsigned char> bytes = JpegDeclaring(width, height);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace mvcamtest
