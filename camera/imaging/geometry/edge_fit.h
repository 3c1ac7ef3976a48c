// Sub-pixel fitting of a straight edge in the full-size frame near a line
// found on the reduced copy. The reduced search places an edge to within a
// reduced pixel (five frame pixels at scale 0.2); this puts it within about
// one frame pixel.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace mvcam {

// A fitted edge in the frame of the searched segment: at distance t along
// the segment (0 at its start) the edge lies `offset + slope * t` along the
// segment's outward normal.
struct EdgeFit {
  bool found = false;
  double offset = 0;
  double slope = 0;
  int support = 0;   // stations that agree with the line
  int stations = 0;  // stations searched
};

struct EdgeSearch {
  cv::Point2f from, to;   // the segment, in frame pixels
  cv::Point2f outward;    // unit normal pointing away from the page
  float inward = 0;       // how far to look inside the page
  float outside = 0;      // how far to look beyond the segment
  float maxSlope = 0.15f; // steepest edge accepted relative to the segment
};

// Looks across the segment at regular stations for the outermost strong
// change of the frame's channels (at least half the strongest there), keeps the stations that agree on one straight line
// and fits it. Not found when too few stations agree, when they cover too
// little of the segment, or when the line is steeper than maxSlope.
EdgeFit FitEdgeNear(const cv::Mat& frame, const EdgeSearch& search);

}  // namespace mvcam
