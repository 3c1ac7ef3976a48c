/*
 * Draws a black and white page of text, then multiplies its reflectance by a light map and adds
 * noise to imitate a photograph. The colour version scales the grey photograph into three planes,
 * so its light and noise agree across channels. The drawn page remains unchanged and serves the
 * tests as the reference for where ink and paper are.
 */
#include "synthetic_page.h"

#include <opencv2/imgproc.hpp>

#include <string>

namespace mvcam_test {

cv::Mat PrintedPage(int width, int height) {
  cv::Mat page(height, width, CV_8UC1, cv::Scalar(255));
  const char* words[] = {"The quick brown fox", "jumps over the lazy", "dog 0123456789", "Lorem ipsum dolor",
                         "sit amet, consectetur"};
  double scale = width / 900.0;
  int line = 0;
  // The step is cut to a whole number, so a page must be at least 17 pixels wide for y to advance.
  for (int y = static_cast<int>(80 * scale); y < height - 40 * scale; y += static_cast<int>(55 * scale), ++line) {
    std::string text = std::string(words[line % 5]) + "  " + words[(line + 2) % 5];
    cv::putText(page, text, cv::Point(static_cast<int>(40 * scale), y), cv::FONT_HERSHEY_SIMPLEX, 1.1 * scale,
                cv::Scalar(0), std::max(2, static_cast<int>(2.5 * scale)));
  }
  return page;
}

namespace {
cv::Mat Light(cv::Size size, double bright, double dark, bool shadow) {
  cv::Mat light(size, CV_32FC1);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      light.at<float>(y, x) = static_cast<float>(bright + (dark - bright) * x / (size.width - 1.0));
  if (shadow) {
    // The mask is 1 outside the ellipse and is blurred before the multiplication, which softens
    // the shadow's rim but leaves the falloff alone.
    cv::Mat mask(size, CV_32FC1, cv::Scalar(1.0));
    cv::ellipse(mask, cv::Point(size.width / 2, size.height * 3 / 4), cv::Size(size.width / 5, size.height / 6), 0, 0,
                360, cv::Scalar(0.55), cv::FILLED);
    cv::GaussianBlur(mask, mask, cv::Size(0, 0), size.width / 40.0);
    light = light.mul(mask);
  }
  return light;
}
}  // namespace

cv::Mat PhotographedPage(const cv::Mat& printed, double bright, double dark, bool shadow) {
  cv::Mat reflect;
  // White becomes 0.85 + 0.15 = 1 and black 0.15, so under a light of 200 print comes out near 30.
  printed.convertTo(reflect, CV_32FC1, 0.85 / 255.0, 0.15);  // ink reflects 15 %
  cv::GaussianBlur(reflect, reflect, cv::Size(3, 3), 0);       // the lens is not perfect
  cv::Mat shot = reflect.mul(Light(printed.size(), bright, dark, shadow));
  cv::Mat noise(printed.size(), CV_32FC1);
  // The fixed seed makes equal arguments give equal pictures.
  cv::RNG rng(12345);
  rng.fill(noise, cv::RNG::NORMAL, 0, 3);
  shot += noise;
  cv::Mat out;
  shot.convertTo(out, CV_8UC1);
  return out;
}

cv::Mat PhotographedColourPage(const cv::Mat& printed, double bright, double dark) {
  cv::Mat grey = PhotographedPage(printed, bright, dark, false);
  std::vector<cv::Mat> planes(3);
  grey.convertTo(planes[0], CV_8UC1, 0.86);  // blue weaker: warm paper
  grey.convertTo(planes[1], CV_8UC1, 0.95);
  planes[2] = grey;
  cv::Mat colour;
  cv::merge(planes, colour);
  return colour;
}

}  // namespace mvcam_test
