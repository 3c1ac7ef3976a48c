/*
 * Renders a sheet on a desk through a pinhole camera, so that the sheet's corners in the frame are
 * known by calculation, and scores a page cut against them. A scene from one of the two lists goes
 * to RenderDeskScene, which projects the corners and has RenderScene paint the picture around
 * them. MeasureCut then compares a cut's transform and page size with the resulting photo. The
 * corner order top left, top right, bottom right, bottom left ties these steps together: the faint
 * side's number indexes it too.
 */
#include "desk_scene.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvcam_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The camera: focal length about the frame's width (a document camera's
// moderate field of view), principal point at the frame's centre.
struct Camera {
  double focal;
  cv::Point2d centre;
  cv::Matx33d turn;  // desk coordinates to camera coordinates
  double height;     // of the camera above the desk
};

// Axis 0 turns about x, any other value about y. The result is a pure rotation, so its transpose
// is its inverse, which RenderDeskScene relies on to go from camera to desk coordinates.
cv::Matx33d TurnAbout(int axis, double degrees) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  if (axis == 0) return cv::Matx33d(1, 0, 0, 0, c, -s, 0, s, c);
  return cv::Matx33d(c, 0, s, 0, 1, 0, -s, 0, c);
}

// The desk is the plane z = camera.height, with its origin straight below an unturned camera.
// Dividing by the depth p[2] gives the perspective; the point has to lie in front of the camera,
// p[2] > 0.
cv::Point2f Project(const Camera& camera, cv::Point2d onDesk) {
  const cv::Vec3d p = camera.turn * cv::Vec3d(onDesk.x, onDesk.y, camera.height);
  return cv::Point2f(float(camera.centre.x + camera.focal * p[0] / p[2]),
                     float(camera.centre.y + camera.focal * p[1] / p[2]));
}

}  // namespace

DeskPhoto RenderDeskScene(const DeskScene& scene) {
  Camera camera;
  camera.focal = scene.frame.width;
  // Pixel centres have whole coordinates, so the middle of 2592 columns is 1295.5.
  camera.centre = cv::Point2d((scene.frame.width - 1) / 2.0, (scene.frame.height - 1) / 2.0);
  // The roll acts on a desk point first, then the pitch; swapping the factors would move the
  // corners whenever both are set.
  camera.turn = TurnAbout(0, scene.pitch) * TurnAbout(1, scene.roll);
  const double longSide = std::max(scene.sheet.width, scene.sheet.height);
  // Solves the projection for the height at which the longer side covers its share of the frame.
  // With the defaults, 297 * 2592 / (0.75 * 1944) = 528 mm, and from there 297 mm span 1458
  // pixels.
  camera.height = longSide * camera.focal / (scene.fill * scene.frame.height);
  // The sheet's centre is where the camera sees the desk at the frame's
  // centre moved by the shift.
  const cv::Vec3d ray = camera.turn.t() * cv::Vec3d(scene.shift.x / camera.focal, scene.shift.y / camera.focal, 1);
  // Stretches the ray until it meets the desk plane. Projecting this point again gives the frame's
  // centre plus the shift, however the camera leans.
  const cv::Point2d centre(camera.height * ray[0] / ray[2], camera.height * ray[1] / ray[2]);
  const double a = scene.turn * kPi / 180, c = std::cos(a), s = std::sin(a);
  const double hw = scene.sheet.width / 2.0, hh = scene.sheet.height / 2.0;
  const cv::Point2d offsets[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  DeskPhoto photo;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2d o = offsets[i];
    photo.corners[i] = Project(camera, centre + cv::Point2d(o.x * c - o.y * s, o.x * s + o.y * c));
  }
  Scene look = scene.look;
  look.frame = scene.frame;
  // Any value outside 0 to 3, such as the default -1, leaves the look's pale settings as the scene
  // has them.
  if (scene.faintSide >= 0 && scene.faintSide < 4) {
    // The pale band lies along the side, from the side to some way beyond
    // it and from corner to corner: the desk beside the other sides stays
    // as it is.
    const cv::Point2f a = photo.corners[size_t(scene.faintSide)], b = photo.corners[size_t((scene.faintSide + 1) % 4)];
    const cv::Point2f centre = (photo.corners[0] + photo.corners[1] + photo.corners[2] + photo.corners[3]) * 0.25f;
    cv::Point2f n(-(b - a).y, (b - a).x);
    n *= float(1 / cv::norm(n));
    // The normal has to point away from the sheet, because the band is laid on the side where the
    // line's value is positive.
    if (n.dot(centre - a) > 0) n = -n;
    // With a unit normal, n.x * x + n.y * y + the third value is the distance from the side in
    // pixels: zero on it, positive outside the sheet.
    look.paleLine = cv::Vec3f(n.x, n.y, -(n.x * a.x + n.y * a.y));
    look.paleInside = 0;
    look.paleOutside = scene.frame.height * 0.05f;
    look.paleSoftness = scene.frame.height * 0.04f;
    look.paleFadeOut = scene.frame.height * 0.25f;  // no edge of its own: light, not a cloth
    // From corner to corner of the side, fading out beyond them.
    const float sa = -n.y * a.x + n.x * a.y, sb = -n.y * b.x + n.x * b.y;
    // Flipping n also reverses the direction these positions are measured in, so either end may be
    // the smaller.
    look.paleFrom = std::min(sa, sb);
    look.paleTo = std::max(sa, sb);
  }
  photo.frame = RenderScene(look, {photo.corners});
  return photo;
}

std::vector<DeskScene> PageCutScenes(cv::Size frame) {
  // Shadow positions, shadow softness and shifts below are written for a frame 2592 wide and
  // scaled by k; noise and blur are not scaled.
  const float k = frame.width / 2592.0f;
  auto scene = [&](const char* name) {
    DeskScene s;
    s.name = name;
    s.frame = frame;
    s.look.noise = 2;
    s.look.blur = 0.8;
    return s;
  };
  std::vector<DeskScene> scenes;
  {
    DeskScene s = scene("upright on a dark desk");
    scenes.push_back(s);
  }
  for (float turn : {-35.0f, -20.0f, 12.0f, 28.0f, 35.0f}) {
    DeskScene s = scene("turned");
    s.name += " " + std::to_string(int(turn));
    s.turn = turn;
    // Seen from above, the sheet's diagonal is then about 1548 of the 1944 rows, so it fits at any
    // turn.
    s.fill = 0.65f;
    // The smallest sum is 100 - 35 = 65, so the conversion to unsigned never sees a negative
    // number.
    s.look.seed = unsigned(100 + turn);
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("leaning camera, landscape sheet");
    s.sheet = cv::Size2f(297, 210);
    s.pitch = 12;
    s.roll = -6;
    s.turn = 8;
    s.fill = 0.7f;
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("leaning camera, turned sheet, uneven light");
    s.pitch = -10;
    s.roll = 8;
    s.turn = -25;
    s.fill = 0.62f;
    s.look.lightFalloff = 0.45;
    s.look.seed = 7;
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("wood desk");
    s.turn = 18;
    s.pitch = 6;
    s.fill = 0.68f;
    s.look.desk = cv::Scalar(60, 100, 150);
    s.look.deskTexture = true;
    s.look.seed = 11;
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("light desk, faint edges");
    s.turn = -12;
    s.pitch = 5;
    s.fill = 0.7f;
    s.look.desk = cv::Scalar(200, 204, 208);
    s.look.seed = 13;
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("pale desk, one edge faint in a shadow, leaning camera");
    s.turn = 15;
    s.pitch = 9;
    s.roll = 5;
    s.fill = 0.66f;
    s.look.desk = cv::Scalar(212, 216, 220);
    s.look.shadowFrom = cv::Vec2f(0, 1350 * k);
    s.look.shadowTo = cv::Vec2f(2592 * k, 1650 * k);
    s.look.shadowDepth = 0.3;
    s.look.shadowSoftness = 150 * k;
    s.look.lightFalloff = 0.2;
    s.look.seed = 29;
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("strong lean");
    s.turn = -8;
    s.pitch = 16;
    s.roll = -10;
    s.fill = 0.6f;
    s.look.lightFalloff = 0.3;
    s.look.seed = 31;
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("shadow over one side");
    s.turn = 10;
    s.fill = 0.7f;
    s.look.shadowFrom = cv::Vec2f(1500 * k, 0);
    s.look.shadowTo = cv::Vec2f(1900 * k, 1944 * k);
    s.look.shadowDepth = 0.45;
    s.look.shadowSoftness = 90 * k;
    s.look.seed = 17;
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("hard shadow across the desk and sheet");
    s.turn = -30;
    s.pitch = 8;
    s.fill = 0.6f;
    s.look.shadowFrom = cv::Vec2f(0, 1200 * k);
    s.look.shadowTo = cv::Vec2f(2592 * k, 900 * k);
    s.look.shadowDepth = 0.35;
    s.look.shadowSoftness = 12 * k;
    s.look.seed = 19;
    scenes.push_back(s);
  }
  {
    DeskScene s = scene("a corner outside the frame");
    s.turn = 22;
    s.fill = 0.72f;
    // Moves only the top right corner out: at full size it lands near x = 2706, past the last
    // column 2591, while the other three stay inside.
    s.shift = cv::Point2f(690 * k, -40 * k);
    s.look.seed = 23;
    scenes.push_back(s);
  }
  return scenes;
}

std::vector<DeskScene> FaintEdgeScenes(cv::Size frame) {
  const float k = frame.width / 2592.0f;
  const float W = float(frame.width), H = float(frame.height);
  // One row per scene. In the table below each row sets either wood or pattern, and wood also
  // picks the desk's colour.
  struct Variant {
    const char* name;
    int side;         // the faint side of the sheet: 0 top, 1 right, 2 bottom, 3 left
    float turn, pitch, roll, fill;
    bool wood, pattern;
    double falloff;
    bool shadow;      // the pale side also lies in a shadow
    unsigned seed;
  };
  const Variant variants[] = {
      {"pale cloth left, wood desk", 3, 6, 5, 0, 0.68f, true, false, 0.0, false, 41},
      {"pale cloth right, wood desk, lamp", 1, -9, 7, 3, 0.66f, true, false, 0.35, false, 43},
      {"pale cloth below, woven mat", 2, 4, 8, -4, 0.64f, false, true, 0.0, false, 47},
      {"pale cloth above, woven mat, lamp", 0, -14, -6, 5, 0.62f, false, true, 0.3, false, 53},
      {"shadowed pale side left, wood desk, lamp", 3, 12, 9, -3, 0.66f, true, false, 0.4, true, 59},
      {"pale cloth right, turned sheet, wood desk", 1, 24, 6, 0, 0.6f, true, false, 0.2, false, 61},
  };
  std::vector<DeskScene> scenes;
  for (const Variant& v : variants) {
    DeskScene s;
    s.name = std::string("faint edge: ") + v.name;
    s.frame = frame;
    s.turn = v.turn;
    s.pitch = v.pitch;
    s.roll = v.roll;
    s.fill = v.fill;
    s.look.noise = 2;
    s.look.blur = 0.8;
    s.look.desk = v.wood ? cv::Scalar(60, 100, 150) : cv::Scalar(95, 105, 115);
    s.look.deskTexture = v.wood;
    s.look.deskPattern = v.pattern;
    s.look.lightFalloff = v.falloff;
    s.look.seed = v.seed;
    // The desk beside one side as pale as the paper: that side shows about
    // a tenth of the others' contrast.
    s.look.deskFar = cv::Scalar(226, 230, 233);
    s.faintSide = v.side;
    if (v.shadow) {
      // Left of x = 0.3 W in shadow.
      s.look.shadowFrom = cv::Vec2f(W * 0.3f, 0);
      s.look.shadowTo = cv::Vec2f(W * 0.3f, H);
      s.look.shadowDepth = 0.3;
      s.look.shadowSoftness = 120 * k;
    }
    scenes.push_back(s);
  }
  return scenes;
}

CutFigures MeasureCut(const cv::Mat& transform, cv::Size pageSize, const DeskPhoto& photo,
                      cv::Size2f sheet) {
  CutFigures figures;
  // A failed cut must not keep the default zeros, which would read as a perfect one; infinity
  // exceeds every finite limit.
  figures.cornerError = std::numeric_limits<double>::infinity();
  figures.proportionError = std::numeric_limits<double>::infinity();
  if (transform.empty() || pageSize.width <= 0 || pageSize.height <= 0) return figures;
  const float w = float(pageSize.width - 1), h = float(pageSize.height - 1);
  const std::vector<cv::Point2f> pageCorners = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  std::vector<cv::Point2f> found;
  // The transform leads from frame to page, so its inverse carries the page's corners back to
  // where they were cut from.
  cv::perspectiveTransform(pageCorners, found, transform.inv());
  Quad foundQuad;
  std::copy(found.begin(), found.end(), foundQuad.begin());
  const double diagonal = std::max(cv::norm(photo.corners[0] - photo.corners[2]),
                                   cv::norm(photo.corners[1] - photo.corners[3]));
  // The worse of both orders counts, so swapping the quads cannot change the figure. Dividing by
  // the longer diagonal makes it independent of the frame's size.
  figures.cornerError =
      std::max(CornerError(photo.corners, foundQuad), CornerError(foundQuad, photo.corners)) / diagonal;
  // Long side over short side ignores whether the page came out upright or lying. For a 210 x 297
  // sheet the truth is 1.414; a page of 1000 x 1400 gives 1.4, an error of about 0.01.
  const double ours = double(std::max(pageSize.width, pageSize.height)) /
                      std::min(pageSize.width, pageSize.height);
  const double truth = double(std::max(sheet.width, sheet.height)) / std::min(sheet.width, sheet.height);
  figures.proportionError = std::fabs(ours - truth) / truth;
  return figures;
}

}  // namespace mvcam_test
