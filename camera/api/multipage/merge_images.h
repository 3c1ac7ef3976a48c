// Two image files put side by side or one below the other and written as
// one image file.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

// Merge layouts.
enum MergeLayout { kMergeSideBySide = 0, kMergeOneBelowOther = 1 };

// 0, or: 1601 unknown layout; -6 a file that cannot be loaded or whose
// depth is not 24, 8 or 1 bits per pixel; the codes of SaveFrameToFile.
int MergeTwoImages(int layout, const wchar_t* first, const wchar_t* second, const wchar_t* output);

// The first picture at the top left, the second to its right (top-aligned)
// or below it (left-aligned), on a white canvas of `depth` (the larger of
// the two files' bits per pixel): one channel for 1 and 8, three otherwise.
cv::Mat MergeSideBySide(const cv::Mat& first, const cv::Mat& second, int depth);
cv::Mat MergeOneBelowOther(const cv::Mat& first, const cv::Mat& second, int depth);

}  // namespace mvcam
