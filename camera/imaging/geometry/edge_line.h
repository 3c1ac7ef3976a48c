// Straight page edges in normal form and the small geometry around them.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace mvcam {

// x cos(theta) + y sin(theta) = rho; votes is 0 for a line through two points.
struct EdgeLine {
  double theta = 0;
  double rho = 0;
  double votes = 0;
};

// Hough search over normal angles [thetaMin, thetaMax) of an 8-bit mask; a
// pixel of 255 votes 1, any other non-zero value votes its value. `lines`
// receives at most one line: the strongest local maximum whose raw vote
// reaches `threshold`.
void FindStrongestLine(const cv::Mat& mask, std::vector<EdgeLine>& lines, int threshold,
                       double rhoStep, double thetaStep, double thetaMin, double thetaMax);

// The line through two points.
EdgeLine LineFromPoints(cv::Point2f p1, cv::Point2f p2);

// `point` turned about the centre of `rect` by the rectangle's angle.
cv::Point2f RotateAboutCentre(const cv::RotatedRect& rect, cv::Point2f point);

// Where two lines cross; false when they are parallel.
bool IntersectLines(const EdgeLine& a, const EdgeLine& b, cv::Point2d& crossing);

}  // namespace mvcam
