// Images for the PDF writers, made in memory: the document takes the bytes
// directly, so no temporary picture is ever written beside the caller's
// file or into a folder that other writers share.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

#include "imaging/files/pdf_document.h"

namespace mvcam {

// A baseline JPEG of a one-channel (grey) or three-channel (blue-green-red)
// 8-bit picture at `quality` (1 to 100). False for any other picture.
bool EncodeJpeg(const cv::Mat& picture, int quality, std::vector<uint8_t>& jpeg);

// The JPEG bytes embedded as they are; null once the library reported an
// error.
HPDF_Image LoadJpegBytes(PdfDocument& doc, const std::vector<uint8_t>& jpeg);

// A black-and-white page as a raw DeviceGray image of 1 bit per component:
// grey values below kBlackBelow are black (0), the rest white (1), as the
// page reads after a round trip through a Group 4 TIFF page. A colour
// picture is taken as its grey levels. Null for an empty picture or once
// the library reported an error.
HPDF_Image LoadBlackWhitePicture(PdfDocument& doc, const cv::Mat& picture);

}  // namespace mvcam
