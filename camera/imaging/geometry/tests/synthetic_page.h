// Camera-like test frames: a printed page warped onto a desk, with the
// page's true corners, plus the lighting faults real frames have.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <array>
#include <vector>

namespace mvcam_test {

// Corners in the order top left, top right, bottom right, bottom left of
// the page as printed.
using Quad = std::array<cv::Point2f, 4>;

// The corners of a page of `size` turned by `angle` degrees about `centre`
// (clockwise on screen for positive angles, y pointing down).
Quad TurnedPage(cv::Point2f centre, cv::Size2f size, float angle);

struct Scene {
  cv::Size frame{1600, 1200};
  cv::Scalar desk{70, 80, 90};        // BGR
  cv::Scalar paper{238, 240, 242};    // BGR
  bool text = true;                   // lines of print on the page
  bool deskTexture = false;           // wood-like streaks on the desk
  bool deskPattern = false;           // a woven mat's fine checks on the desk
  // Where the desk is as pale as deskFar (a cloth, or a bright patch under
  // the lamp): a band along the line a x + b y + c = 0 (a, b a unit
  // normal; off when both are 0), from paleInside behind it to paleOutside
  // in front of it, fading to `desk` over paleSoftness pixels on each side.
  cv::Scalar deskFar{0, 0, 0};
  // Along the line (s = -b x + a y) the band runs from paleFrom to paleTo,
  // fading out over paleSoftness beyond each end.
  cv::Vec3f paleLine{0, 0, 0};
  float paleInside = 0, paleOutside = 0, paleSoftness = 1;
  float paleFrom = -1e9f, paleTo = 1e9f;
  float paleFadeOut = 0;  // the fade beyond paleOutside when larger than paleSoftness
  double noise = 0;                   // sigma of Gaussian sensor noise
  double blur = 0;                    // sigma of the lens blur, frame pixels
  double lightFalloff = 0;            // 0..1: darkening towards one frame corner
  cv::Vec2f shadowFrom{0, 0};         // soft shadow band: start and end of
  cv::Vec2f shadowTo{0, 0};           // its edge, in frame pixels (off when equal)
  double shadowDepth = 0;             // 0..1: fraction of light the shadow takes
  double shadowSoftness = 40;         // width of the penumbra in frame pixels
  unsigned seed = 1;
};

// Renders `pages` (each a quad, drawn in order, later ones on top) onto the
// desk of `scene`. BGR, 8-bit.
cv::Mat RenderScene(const Scene& scene, const std::vector<Quad>& pages);

// The largest distance from a corner of `expected` to the nearest corner of
// `found`.
double CornerError(const Quad& expected, const Quad& found);

// The corners of a rotated rectangle as a Quad (order as RotatedRect::points).
Quad RectQuad(const cv::RotatedRect& rect);

// A quad shrunk towards its centre so that each side moves in by `inset`.
Quad Inset(const Quad& quad, float inset);

}  // namespace mvcam_test
