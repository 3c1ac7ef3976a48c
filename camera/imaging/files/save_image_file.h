// Writes a picture in any format the image codec library writes, chosen by
// the file name's extension.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

// False for a null path, a path without '.', an extension without a writer
// (gif, tga, pcx ...) or a failed write. The picture is not changed.
bool SaveImageFile(const wchar_t* path, const cv::Mat& picture);

}  // namespace mvcam
