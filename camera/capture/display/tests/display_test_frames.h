// Frames for the display's tests: pictures whose pixels say where they
// came from, in the forms frame sources hand over (YUY2, MJPG, bottom-up
// RGB24), and a way to put them into an input slot.
#pragma once

#include "capture/handoff/frame_slot.h"

#include <w32/capture/media_type.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

namespace displaytest {

// A BGR picture of four flat quarters: blue top left, green top right, red
// bottom left, white bottom right.
inline cv::Mat Quarters(int width, int height) {
  cv::Mat m(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
  m(cv::Rect(0, 0, width / 2, height / 2)).setTo(cv::Scalar(255, 0, 0));
  m(cv::Rect(width / 2, 0, width - width / 2, height / 2)).setTo(cv::Scalar(0, 255, 0));
  m(cv::Rect(0, height / 2, width / 2, height - height / 2)).setTo(cv::Scalar(0, 0, 255));
  m(cv::Rect(width / 2, height / 2, width - width / 2, height - height / 2))
      .setTo(cv::Scalar(255, 255, 255));
  return m;
}

// A picture whose pixel (x, y) encodes x and y exactly (for sizes below 256).
inline cv::Mat Coordinates(int width, int height) {
  cv::Mat m(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      m.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 77);
  return m;
}

// A camera-sized picture with detail everywhere, so that any pixel decoded
// another way would show.
inline cv::Mat Detailed(int width, int height) {
  cv::Mat m(height, width, CV_8UC3);
  cv::RNG(17).fill(m, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(m, m, cv::Size(5, 5), 1.2);
  return m;
}

inline std::vector<uint8_t> Jpeg(const cv::Mat& bgr, int quality = 95) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, bgr.data, bgr.cols, 0, bgr.rows, TJPF_BGR, &jpeg, &size, TJSAMP_444, quality, 0);
  std::vector<uint8_t> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return bytes;
}

// The YUY2 form of a flat colour given as Y, U, V.
inline std::vector<uint8_t> FlatYuy2(int width, int height, uint8_t y, uint8_t u, uint8_t v) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 2);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    bytes[i] = y;
    bytes[i + 1] = u;
    bytes[i + 2] = y;
    bytes[i + 3] = v;
  }
  return bytes;
}

// A DIB's rows: bottom-up, each padded to 4 bytes.
inline std::vector<uint8_t> BottomUpDib(const cv::Mat& bgr) {
  const size_t row = static_cast<size_t>(bgr.cols) * 3, stride = (row + 3) & ~size_t(3);
  std::vector<uint8_t> bytes(stride * bgr.rows, 0xEE);
  for (int y = 0; y < bgr.rows; ++y) std::memcpy(&bytes[stride * (bgr.rows - 1 - y)], bgr.ptr(y), row);
  return bytes;
}

inline void Put(mvcam::FrameSlot& slot, const GUID& subtype, const std::vector<uint8_t>& bytes,
                int width, int height) {
  mvcam::FillFrameSlot(static_cast<int32_t>(bytes.size()), &slot, subtype, bytes.data(), width,
                       height);
}

inline void PutBgr(mvcam::FrameSlot& slot, const cv::Mat& bgr) {
  Put(slot, MEDIASUBTYPE_RGB24, BottomUpDib(bgr), bgr.cols, bgr.rows);
}

// The picture in an output slot (24-bit BGR, top row first).
inline cv::Mat SlotPicture(const mvcam::FrameSlot& slot) {
  return cv::Mat(slot.height, slot.width, CV_8UC3, slot.data.get()).clone();
}

inline double MaxDifference(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty() || a.size() != b.size() || a.type() != b.type()) return 1e9;
  double m = 0;
  cv::minMaxLoc(cv::abs(a - b) + cv::abs(b - a), nullptr, &m);
  return m;
}

}  // namespace displaytest
