// The paper brightness profile of colour enhancement: a grid 200 cells wide
// over the picture, each cell the paper brightness measured (or fitted)
// there, 0 where there is none.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

constexpr int kProfileColumns = 200;

// Cells per grid column for a picture: rows * 200 / cols.
int ProfileRows(int rows, int cols);

// Measures each cell: the rounded mean of `brightness` over the cell's set
// `paperMask` pixels, when they cover at least half the cell and the mean
// is not below `printThreshold`; else 0. One-channel 8-bit result.
cv::Mat MeasurePaperProfile(const cv::Mat& brightness, const cv::Mat& paperMask, int printThreshold);

// Per column: values 10 or more below the smaller of the column's first and
// last values are dropped (set to 0).
void DropDarkCells(cv::Mat& profile);

// Per column with at least 5 values, at least rows / 20, spanning at least
// rows / 3: every cell becomes the parabola fitted through the values,
// clamped to 0..255. Other columns are left as they are.
void FitProfileColumns(cv::Mat& profile);

// Per empty cell, left to right and top down: the whole column becomes a
// copy of the nearest column with a value in that row (right before left).
void FillProfileGaps(cv::Mat& profile);

}  // namespace mvcam
