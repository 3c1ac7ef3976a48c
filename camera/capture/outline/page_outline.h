// The live page outline the display draws on preview frames: the document
// outline (or the separate document regions) found in the frame, drawn
// into the frame's own buffer as 9-pixel lines.
#pragma once

#include "capture/handoff/bgr24_data.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace mvcam {

// The first threshold of the outline search: 0.2, or 0.1 for frames larger
// than 2592 x 1944 pixels.
float FirstOutlineThreshold(int width, int height);

// Finds the outline and draws it in `colour`; when nothing is found the
// whole frame is the outline (its border is drawn). The rectangle goes to
// `outline` too. A frame without data gives an empty rectangle.
cv::RotatedRect DrawPageOutline(CBGR24Data& frame, cv::RotatedRect* outline, float areaFraction,
                                const cv::Scalar& colour);

// The same for each separate region; the whole frame is the only region
// when none is found.
std::vector<cv::RotatedRect> DrawPageRegions(CBGR24Data& frame,
                                             std::vector<cv::RotatedRect>* regions,
                                             float areaFraction, const cv::Scalar& colour);

// The whole frame as an outline: what is drawn when nothing is found.
cv::RotatedRect WholeFrameOutline(int width, int height);

// Draws each rectangle as the preview's 9-pixel outline.
void DrawOutlines(cv::Mat& image, const std::vector<cv::RotatedRect>& outlines,
                  const cv::Scalar& colour);

// The live search: on a copy of `frame` halved towards the resolution the
// outline search works at (FirstOutlineThreshold) and turned grey, so that
// it costs a small share of a search on the frame itself. Results are in
// the frame's pixels; empty when nothing is found.
//
// `frame` may already be a reduced copy of the frame searched: each of its
// pixels then covers `reduction` x `reduction` frame pixels (2, 4 or 8, as
// a JPEG decoded at that scale), the search works at the resolution of the
// whole frame, and the results are in the whole frame's pixels.
std::vector<cv::RotatedRect> SearchReducedFrame(const cv::Mat& frame, bool several,
                                                float areaFraction, int reduction = 1);

// SearchReducedFrame in two steps: the grey copy it searches (which no
// longer refers to `frame`), then the search of that copy.
struct ReducedSearchPicture {
  cv::Mat grey;
  int factor = 1;           // frame pixels per pixel of `grey`
  float searchScale = 1;    // the reduction the search still makes
};
ReducedSearchPicture PrepareReducedSearch(const cv::Mat& frame, int reduction = 1);
std::vector<cv::RotatedRect> SearchPrepared(const ReducedSearchPicture& picture, bool several,
                                            float areaFraction);

// The largest reduction (1, 2, 4 or 8) of a width x height frame that the
// live search would make itself before searching: a copy reduced that far
// finds the same outlines.
int SearchReductionOf(int width, int height);

// An outline in a frame's pixels as it lies in a copy reduced by
// `reduction`, and drawn there with the preview's line made as much
// thinner.
cv::RotatedRect ReducedOutline(const cv::RotatedRect& outline, int reduction);
void DrawReducedOutlines(cv::Mat& image, const std::vector<cv::RotatedRect>& outlines, int reduction,
                         const cv::Scalar& colour);

}  // namespace mvcam
