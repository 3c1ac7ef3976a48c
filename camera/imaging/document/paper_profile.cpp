/*
 * Builds and repairs a coarse grid of paper brightness in which 0 means no value. Measuring leaves
 * zeros where paper is scarce or dark, dropping adds more, fitting smooths the columns with enough
 * values left, and filling borrows whole columns for the gaps that remain. The steps edit the same
 * grid in place and rely on that order: a dark cell left in would bend the fitted parabola.
 */
#include "imaging/document/paper_profile.h"

#include <algorithm>
#include <vector>

#include "imaging/document/polynomial_fit.h"

namespace mvcam {

namespace {

// Each point holds the row in x and the brightness in y, top down, so front() and back() are the
// column's outermost values.
std::vector<cv::Point> ColumnPoints(const cv::Mat& profile, int column) {
  std::vector<cv::Point> points;
  for (int y = 0; y < profile.rows; ++y) {
    int v = profile.at<uint8_t>(y, column);
    if (v) points.emplace_back(y, v);
  }
  return points;
}

}  // namespace

int ProfileRows(int rows, int cols) { return cols > 0 ? rows * kProfileColumns / cols : 0; }

cv::Mat MeasurePaperProfile(const cv::Mat& brightness, const cv::Mat& paperMask, int printThreshold) {
  int gridRows = ProfileRows(brightness.rows, brightness.cols);
  cv::Mat profile = cv::Mat::zeros(gridRows, kProfileColumns, CV_8UC1);
  float cell = static_cast<float>(brightness.cols) / kProfileColumns;
  // 1500 columns give a cell of 7.5 and a side of 7, so at least 29 of the 49 pixels must be
  // paper. Cell starts are truncated from the exact 7.5 steps, which keeps the grid from drifting.
  int side = static_cast<int>(cell);
  float enough = 0.5f * cell * cell;
  if (side < 1) return profile;
  for (int gy = 0; gy < gridRows; ++gy) {
    int y0 = static_cast<int>(static_cast<float>(gy) * cell);
    int y1 = std::min(y0 + side, brightness.rows);
    for (int gx = 0; gx < kProfileColumns; ++gx) {
      int x0 = static_cast<int>(static_cast<float>(gx) * cell);
      int x1 = std::min(x0 + side, brightness.cols);
      long count = 0, sum = 0;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* v = brightness.ptr<uint8_t>(y);
        const uint8_t* m = paperMask.ptr<uint8_t>(y);
        for (int x = x0; x < x1; ++x)
          if (m[x]) {
            ++count;
            sum += v[x];
          }
      }
      if (static_cast<float>(count) < enough || count == 0) continue;
      double mean = static_cast<double>(sum) / static_cast<double>(count);
      if (mean < printThreshold) continue;
      profile.at<uint8_t>(gy, gx) = cv::saturate_cast<uint8_t>(static_cast<int>(mean + 0.5));
    }
  }
  return profile;
}

void DropDarkCells(cv::Mat& profile) {
  for (int gx = 0; gx < profile.cols; ++gx) {
    std::vector<cv::Point> points = ColumnPoints(profile, gx);
    if (points.size() < 2) continue;
    // With ends of 180 and 200 the reference is 180, and values of 170 or less go. The two ends
    // themselves always stay.
    int reference = std::min(points.front().y, points.back().y);
    for (const cv::Point& p : points)
      if (p.y <= reference - 10) profile.at<uint8_t>(p.x, gx) = 0;
  }
}

void FitProfileColumns(cv::Mat& profile) {
  int rows = profile.rows;
  std::vector<double> coefficients;
  for (int gx = 0; gx < profile.cols; ++gx) {
    std::vector<cv::Point> points = ColumnPoints(profile, gx);
    int n = static_cast<int>(points.size());
    // Few or bunched values would let the parabola swing far off in the rows beyond them. With 280
    // rows, a column needs 14 values spanning 93 rows.
    if (n < 5 || n < rows / 20 || points.back().x - points.front().x < rows / 3) continue;
    FitPolynomialToPoints(points, coefficients);
    for (int gy = 0; gy < rows; ++gy) {
      // Clamped before the cast, because converting an out-of-range double to a byte is undefined.
      double fitted = std::clamp(EvaluatePolynomial(coefficients, gy), 0.0, 255.0);
      profile.at<uint8_t>(gy, gx) = static_cast<uint8_t>(fitted);
    }
  }
}

void FillProfileGaps(cv::Mat& profile) {
  int columns = profile.cols;
  for (int gx = 0; gx < columns; ++gx) {
    for (int gy = 0; gy < profile.rows; ++gy) {
      if (profile.at<uint8_t>(gy, gx)) continue;
      for (int d = 1; d < kProfileColumns; ++d) {
        int source = -1;
        if (gx + d < columns && profile.at<uint8_t>(gy, gx + d)) {
          source = gx + d;
        } else if (gx - d >= 0 && profile.at<uint8_t>(gy, gx - d)) {
          source = gx - d;
        }
        if (source >= 0) {
          // Replaces the values the column already had as well, so it keeps one consistent course
          // from top to bottom. A row empty in every column finds no source and stays 0.
          profile.col(source).copyTo(profile.col(gx));
          break;
        }
      }
    }
  }
}

}  // namespace mvcam
