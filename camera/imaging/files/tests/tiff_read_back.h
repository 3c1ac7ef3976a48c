// Reads the pages of a TIFF file back with libtiff for the writer tests.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace mvcam_test {

struct TiffPageInfo {
  uint32_t width = 0, length = 0, rowsPerStrip = 0, strips = 0;
  uint16_t bitsPerSample = 0, samplesPerPixel = 0, compression = 0, photometric = 0;
  uint16_t fillOrder = 0, planar = 0, resolutionUnit = 0;
  float xResolution = 0, yResolution = 0;
  int jpegQuantFirst = -1;  // first luminance quantiser of the JPEG tables
  // Decoded samples: 3 channels in file order (RGB) for colour pages, one
  // byte per sample for grey, packed rows (as stored) for 1-bit pages.
  cv::Mat samples;
};

std::vector<TiffPageInfo> ReadTiffPages(const std::string& hostPath);
std::vector<uint8_t> FileBytes(const std::string& hostPath);
bool FileExists(const std::string& hostPath);

}  // namespace mvcam_test
