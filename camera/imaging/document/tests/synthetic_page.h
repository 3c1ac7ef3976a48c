// Photographed pages made up for the tests: lines of text on paper, then
// lit unevenly the way a desk lamp and a hand's shadow light a page.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam_test {

// Black text (0) on white paper (255): the page as printed.
cv::Mat PrintedPage(int width, int height);

// The printed page photographed: paper brightness falls from `bright` on
// the left to `dark` on the right, a soft shadow darkens the lower middle,
// print is at 15 % of the light, with a little sensor noise. Grey.
cv::Mat PhotographedPage(const cv::Mat& printed, double bright, double dark, bool shadow);

// The same in colour: paper with a warm cast, blue-black ink.
cv::Mat PhotographedColourPage(const cv::Mat& printed, double bright, double dark);

}  // namespace mvcam_test
