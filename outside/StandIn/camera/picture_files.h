// What the camera stand-ins do with frames and picture files: turn them,
// colour them, write them as JPEG or BMP by extension and cut them.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace standin {

// JPEG quality when a caller passes 0.
constexpr int kDefaultJpegQuality = 75;

// Turns a 24-bit bottom-up frame by `quarterTurns` quarter turns clockwise
// (as it is seen) into `dst`, which holds as many bytes. Width and height
// are exchanged for an odd number of turns.
void RotateBottomUp(const uint8_t* src, int width, int height, int quarterTurns, uint8_t* dst);

// A top-down copy of a 24-bit bottom-up frame.
cv::Mat PictureOfFrame(const uint8_t* bgrBottomUp, int width, int height);

// 0 keeps the colours, 1 makes the picture grey, 2 black and white.
void ApplyColorStyle(cv::Mat* picture, int style);

// Writes a JPEG (".jpg", ".jpeg"; quality 0 means the default) or a BMP
// (".bmp"), by the host path's extension, whatever its letter case. False
// for another extension or a file that cannot be written.
bool WritePicture(const std::string& hostPath, const cv::Mat& picture, int quality);

// Cuts a picture file to the rectangle (left, top, right, bottom) in its
// pixels, kept inside the picture, and writes it back in its own format.
// An empty rectangle leaves the file as it is and counts as done.
bool CutPictureFile(const std::string& hostPath, int left, int top, int right, int bottom);

}  // namespace standin
