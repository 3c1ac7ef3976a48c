// Least-squares parabolas (or lines) through points, for the paper
// brightness profile of colour enhancement.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace mvcam {

// Clears `coefficients` and fills it, lowest power first, with the
// least-squares polynomial through the points: degree 2 for three or more
// points, 1 for exactly two, nothing for fewer.
void FitPolynomial(const std::vector<cv::Point2f>& points, std::vector<double>& coefficients);

// The same for integer points (row index, value).
void FitPolynomialToPoints(const std::vector<cv::Point>& points, std::vector<double>& coefficients);

// Sum of c[i] * x^i; 0 for no coefficients.
double EvaluatePolynomial(const std::vector<double>& coefficients, double x);

}  // namespace mvcam
