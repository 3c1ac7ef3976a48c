/*
 * Draws an artificial camera frame of a text page on a wooden desk and reports where the page's
 * corners lie, so tests can compare what they find with what was drawn. MakeDeskPhoto prints the
 * flat page, places its corners, warps the page over the desk, and then shades and blurs the whole
 * frame, so both surfaces get the same light and softness. Everything follows fixed formulas:
 * equal arguments give equal frames.
 */
#include "desk_photo.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace mvcam_test {

namespace {

cv::Mat PrintedPage(cv::Size size) {
  cv::Mat page(size, CV_8UC3, cv::Scalar(238, 242, 244));
  double scale = size.width / 900.0;
  int line = std::max(8, static_cast<int>(42 * scale));
  int thickness = std::max(1, static_cast<int>(2 * scale));
  cv::putText(page, "Service Counter Form", cv::Point(size.width / 10, size.height / 10), cv::FONT_HERSHEY_DUPLEX,
              1.6 * scale, cv::Scalar(30, 30, 30), thickness + 1);
  for (int y = size.height / 10 + 2 * line, i = 0; y < size.height * 9 / 10; y += line, ++i) {
    std::string text = "Line " + std::to_string(i + 1) + ": the quick brown fox jumps over";
    cv::putText(page, text, cv::Point(size.width / 10, y), cv::FONT_HERSHEY_SIMPLEX, 0.9 * scale,
                cv::Scalar(40, 35, 30), thickness);
  }
  return page;
}

cv::Mat Desk(cv::Size size) {
  cv::Mat desk(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    auto* row = desk.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size.width; ++x) {
      // Wood grain: slow stripes along x with a little wobble.
      double grain = 12 * std::sin(y * 0.07 + 3 * std::sin(x * 0.004)) + 6 * std::sin(y * 0.31 + x * 0.002);
      // The grain stays within 18 either way, so red reaches at most about 133 and the desk
      // remains clearly darker than the paper.
      row[x] = cv::Vec3b(cv::saturate_cast<uint8_t>(45 + grain * 0.5), cv::saturate_cast<uint8_t>(75 + grain),
                         cv::saturate_cast<uint8_t>(110 + grain * 1.3));
    }
  }
  return desk;
}

}  // namespace

DeskPhoto MakeDeskPhoto(cv::Size frame, double pageHeight, double keystone) {
  DeskPhoto photo;
  int height = static_cast<int>(frame.height * pageHeight);
  int width = static_cast<int>(height / std::sqrt(2.0));
  photo.page = PrintedPage(cv::Size(width, height));

  float cx = frame.width * 0.5f, cy = frame.height * 0.5f;
  float halfNear = width * 0.5f, halfFar = halfNear * static_cast<float>(1.0 - keystone);
  float halfHeight = height * 0.5f;
  // A slight turn, so that the page's edges are not parallel to the frame.
  double turn = 3.0 * CV_PI / 180.0;
  // Turns a point given relative to the page's centre, then moves it to the middle of the frame.
  // As y runs downwards, the turn is clockwise.
  auto place = [&](float x, float y) {
    return cv::Point2f(static_cast<float>(cx + x * std::cos(turn) - y * std::sin(turn)),
                       static_cast<float>(cy + x * std::sin(turn) + y * std::cos(turn)));
  };
  photo.corners = {place(-halfFar, -halfHeight), place(halfFar, -halfHeight), place(halfNear, halfHeight),
                   place(-halfNear, halfHeight)};
  // Same order as `photo.corners`, because the transform pairs the points by index.
  std::vector<cv::Point2f> flat = {cv::Point2f(0, 0), cv::Point2f(static_cast<float>(width), 0),
                                   cv::Point2f(static_cast<float>(width), static_cast<float>(height)),
                                   cv::Point2f(0, static_cast<float>(height))};
  cv::Mat transform = cv::getPerspectiveTransform(flat, photo.corners);
  photo.frame = Desk(frame);
  // The transparent border leaves pixels outside the page as they are, so the desk must be drawn
  // first.
  cv::warpPerspective(photo.page, photo.frame, transform, frame, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);

  // Light from the left, falling off by a quarter towards the right.
  cv::Mat light(1, frame.width, CV_32FC1);
  for (int x = 0; x < frame.width; ++x) light.at<float>(0, x) = 1.0f - 0.25f * x / frame.width;
  cv::Mat shaded;
  // Shaded in floating point, so values are rounded once, on the way back to 8 bits.
  photo.frame.convertTo(shaded, CV_32FC3);
  for (int y = 0; y < frame.height; ++y) {
    auto* row = shaded.ptr<cv::Vec3f>(y);
    for (int x = 0; x < frame.width; ++x) row[x] *= light.at<float>(0, x);
  }
  shaded.convertTo(photo.frame, CV_8UC3);
  cv::GaussianBlur(photo.frame, photo.frame, cv::Size(3, 3), 0);
  return photo;
}

cv::Size CornerSpan(const std::vector<cv::Point2f>& corners) {
  cv::Rect box = cv::boundingRect(corners);
  return box.size();
}

}  // namespace mvcam_test
