// Desk photos with known page corners: a sheet of known size lying on a
// desk, seen by a pinhole camera that looks down from a little off the
// vertical, rendered with the lighting faults of real frames. What the
// page-cut accuracy is measured on.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <string>
#include <vector>

#include "synthetic_page.h"

namespace mvcam_test {

struct DeskScene {
  std::string name;
  cv::Size frame{2592, 1944};
  cv::Size2f sheet{210, 297};  // millimetres, as printed (width x height)
  float turn = 0;              // degrees the sheet is turned on the desk
  float pitch = 0;             // degrees the camera leans forward (top of frame further away)
  float roll = 0;              // degrees it leans sideways
  float fill = 0.75f;          // the sheet's longer side as a share of the frame height, seen from above
  cv::Point2f shift{0, 0};     // of the sheet's centre from the frame centre, in frame pixels
  Scene look;                  // desk, paper, print, light, shadow, noise (frame is set from `frame`)
  int faintSide = -1;          // 0 top, 1 right, 2 bottom, 3 left side of the sheet as printed: the
                               // desk beside it as pale as look.deskFar (its pale band is set here)
};

// The frame and the sheet's corners in it (top left, top right, bottom
// right, bottom left of the sheet as printed; a corner may lie outside).
struct DeskPhoto {
  cv::Mat frame;
  Quad corners;
};

DeskPhoto RenderDeskScene(const DeskScene& scene);

// The scenes the page cut is held to: turns up to 35 degrees, mild
// perspective, uneven light, textured and light desks, shadows, a faint
// edge and a corner outside the frame. `frame` sets their size.
std::vector<DeskScene> PageCutScenes(cv::Size frame = cv::Size(2592, 1944));

// Scenes in which one side of the page is faint: the desk beside it pale
// as paper or the side in shadow, on a wood or patterned desk, often with
// lamp light falling off across the page; the other three sides show well.
std::vector<DeskScene> FaintEdgeScenes(cv::Size frame = cv::Size(2592, 1944));

// How well a perspective correction (3 x 3 transform from frame pixels to
// an upright page of `pageSize`) cut the sheet.
struct CutFigures {
  double cornerError = 0;      // worst distance of a page corner mapped back into the frame from
                               // the nearest true corner, as a share of the sheet's diagonal there
  double proportionError = 0;  // |output long side / short side - sheet's| / sheet's
};

CutFigures MeasureCut(const cv::Mat& transform, cv::Size pageSize, const DeskPhoto& photo,
                      cv::Size2f sheet);

}  // namespace mvcam_test
