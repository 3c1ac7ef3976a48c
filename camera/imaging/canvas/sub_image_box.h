// The sub-image box: a movable rectangle on the canvas showing a second
// camera's picture, which captures burn into the frame, optionally
// straightened by the document outline's angle.
#pragma once

#include "imaging/canvas/track_rectangle.h"

#include <cstdint>

namespace mvcam {

class CSubImageBox : public CTrackRectangle {
 public:
  CSubImageBox();

  bool OnLButtonDown(UINT flags, int x, int y, float z) override;
  void OnMouseMove(UINT flags, int x, int y, float z) override;
  void OnLButtonUp(UINT flags, int x, int y, float z) override;
  void DrawToImage(w32::Image& image, int a, int b, int c, int d, float z) override;

  // The second camera's newest picture: h rows of w x 3 bytes (BGR). A box
  // never placed takes the picture's size at the origin.
  void SetImage(const uint8_t* pixels, int w, int h);
  // Burns the picture into a 24-bit frame at the box (picture coordinates):
  // stretched into it, or with straightening its own size turned and
  // centred on the box.
  void DrawToFrame(w32::Image& frame);
  // The display's outline angle (radians) with the straighten flag.
  void SetStraighten(bool on, double angle);

  bool Straighten() const { return m_straighten; }
  double Angle() const { return m_angle; }
  const w32::Image& Picture() const { return m_picture; }

  // An outline angle brought within a quarter turn: at least pi/4 off zero
  // loses pi/2 toward zero, once.
  static double ReducedAngle(double angle);

 private:
  bool m_straighten = false;
  double m_angle = 0;
  float m_lastZoom = 1.0f;
  w32::Image m_picture;
};

}  // namespace mvcam
