// A JPEG of a flat picture, made with libjpeg-turbo for the tests.
#pragma once

#include <turbojpeg.h>

#include <opencv2/core.hpp>

#include <vector>

namespace handofftest {

inline std::vector<unsigned char> Jpeg(int width, int height, cv::Scalar colour) {
  cv::Mat picture(height, width, CV_8UC3, colour);
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, picture.data, width, 0, height, TJPF_BGR, &jpeg, &size, TJSAMP_422, 90, 0);
  std::vector<unsigned char> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return bytes;
}

}  // namespace handofftest
