/*
 * Fits a parabola or line by solving the normal equations and evaluates it with a running power of
 * x. Coefficients pass between the two lowest power first.
 */
#include "imaging/document/polynomial_fit.h"

namespace mvcam {

// The points need as many different x values as there are terms, or the matrix is singular. (0,1),
// (1,2), (2,5) give B = 8, 12, 22 and the coefficients 1, 0, 1, which is 1 + x^2.
void FitPolynomial(const std::vector<cv::Point2f>& points, std::vector<double>& coefficients) {
  coefficients.clear();
  if (points.size() < 2) return;
  int terms = points.size() >= 3 ? 3 : 2;
  // Normal equations from power sums: A(r, c) = sum x^(r + c), B(r) = sum y x^r.
  cv::Mat a = cv::Mat::zeros(terms, terms, CV_64F), b = cv::Mat::zeros(terms, 1, CV_64F);
  for (const cv::Point2f& p : points) {
    // Held in double, since the fourth power of a row index soon exceeds what a float holds
    // exactly.
    double powers[5] = {1, p.x, static_cast<double>(p.x) * p.x, 0, 0};
    powers[3] = powers[2] * p.x;
    powers[4] = powers[3] * p.x;
    for (int r = 0; r < terms; ++r) {
      for (int c = 0; c < terms; ++c) a.at<double>(r, c) += powers[r + c];
      b.at<double>(r) += p.y * powers[r];
    }
  }
  cv::Mat inverse;
  cv::invert(a, inverse, cv::DECOMP_LU);
  cv::Mat solution = inverse * b;
  for (int r = 0; r < terms; ++r) coefficients.push_back(solution.at<double>(r));
}

void FitPolynomialToPoints(const std::vector<cv::Point>& points, std::vector<double>& coefficients) {
  std::vector<cv::Point2f> real;
  real.reserve(points.size());
  for (const cv::Point& p : points) real.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
  FitPolynomial(real, coefficients);
}

double EvaluatePolynomial(const std::vector<double>& coefficients, double x) {
  double sum = 0, power = 1;
  for (double c : coefficients) {
    sum += c * power;
    power *= x;
  }
  return sum;
}

}  // namespace mvcam
