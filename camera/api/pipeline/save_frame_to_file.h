// The capture pipeline's file step: a finished picture written in the
// format that the path's extension names.
#pragma once

#include <opencv2/core.hpp>

#include "api/settings/device_settings.h"

namespace mvcam {

// 0 when the file was written, else a code of the library's table:
//   601 the folder of the path cannot be made
//   600 the extension is none of jpg/jpeg, bmp, png, gif, tga, ras, pcx,
//       tif/tiff, pdf
//   602 the JPEG or image writer failed
//   1605 / 1606 the TIFF file cannot be made / its page cannot be written
//   1603 / 1604 the PDF document cannot be made / the PDF library failed
// JPEG files carry the settings' dots per inch and quality. A TIFF file is
// always a new single page of kind `colorMode` at 200 dpi and JPEG quality
// 50. A PDF is one page as many points as the picture has pixels: a 1-bit
// image in colour mode 2, else a JPEG at the settings' quality.
int SaveFrameToFile(const wchar_t* path, const cv::Mat& picture, const DeviceSettings& settings);

// The PDF part of SaveFrameToFile, for a path whose folder exists.
int WritePicturePdf(const wchar_t* path, const cv::Mat& picture, const DeviceSettings& settings);

}  // namespace mvcam
