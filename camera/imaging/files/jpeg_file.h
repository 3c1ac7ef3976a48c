// Baseline JPEG files with a chosen quality and resolution.
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace mvcam {

// Writes a one-channel (grey) or three-channel (blue-green-red) 8-bit
// picture as a baseline JPEG with density unit 1 (dots per inch), the given
// densities and quality. On success the 8-bit path is stored into
// `writtenPath`. Any other picture, a file that cannot be created or a
// failed write gives false; a failed write leaves no partial file.
bool WriteJpegFile(const cv::Mat& picture, std::string& writtenPath, const wchar_t* path, int xResolution,
                   int yResolution, int quality);

}  // namespace mvcam
