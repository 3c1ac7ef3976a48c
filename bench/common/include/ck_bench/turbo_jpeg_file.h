// A BGR picture written as a JPEG file straight through libjpeg-turbo: the
// bare side of the capture benches. Callers link libturbojpeg.
#pragma once

#include <opencv2/core/mat.hpp>
#include <turbojpeg.h>

#include <cstdio>
#include <string>

namespace ck_bench {

inline bool WriteTurboJpeg(const cv::Mat& bgr, const std::string& path, int quality) {
  const cv::Mat picture = bgr.isContinuous() ? bgr : bgr.clone();
  tjhandle compressor = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(compressor, picture.data, picture.cols, 0, picture.rows, TJPF_BGR, &jpeg,
                                 &size, TJSAMP_420, quality, 0);
  tjDestroy(compressor);
  bool ok = failed == 0;
  if (ok) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ok = file && std::fwrite(jpeg, 1, size, file) == size;
    if (file) std::fclose(file);
  }
  tjFree(jpeg);
  return ok;
}

}  // namespace ck_bench
