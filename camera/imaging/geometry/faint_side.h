// A page side whose edge shows too little contrast to be found (the desk
// beside it as pale as the paper, or the side in shadow) is placed from
// the other three: the page's straight sides and the camera give the
// direction it must run in, and it goes where the page's faint edge still
// shows most, or, where nothing shows, where the page gets the proportions
// of a standard sheet.
#pragma once

#include <opencv2/core/mat.hpp>

#include <array>

#include "imaging/geometry/edge_line.h"

namespace mvcam {

// `lines` are the page's four sides in order round the page (each crossing
// the next at a corner), in `frame`'s pixels. When one side's edge shows
// under a third of the weakest of the other three's contrast (paper
// brighter inside than the desk outside) while those show plainly, that
// side is placed anew and true is returned; otherwise nothing changes.
bool PlaceFaintSide(const cv::Mat& frame, std::array<EdgeLine, 4>& lines);

}  // namespace mvcam
