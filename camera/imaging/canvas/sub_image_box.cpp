// The sub-image box.
#include "imaging/canvas/sub_image_box.h"

#include "imaging/canvas/canvas_geometry.h"
#include "imaging/canvas/image_dc.h"
#include "imaging/canvas/object_container.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvcam {

// Holds a private copy of a second picture and a box kept in picture coordinates, lets the mouse
// move that box, and draws the picture into it. Mouse calls and DrawToImage work in coordinates
// multiplied by the zoom, while DrawToFrame works at the frame's own scale. SetImage fills the
// copy that both drawing methods read, and until it has succeeded they draw nothing. DrawToImage
// shows a straightening angle only as a green outline; DrawToFrame actually turns the pixels by
// the same reduced angle.
CSubImageBox::CSubImageBox() {
  m_lineWidth = 5;
  m_created = true;  // placed by SetRect or by its first picture, never drawn
}

double CSubImageBox::ReducedAngle(double angle) {
  if (std::fabs(angle) >= CV_PI / 4) angle += angle > 0 ? -CV_PI / 2 : CV_PI / 2;
  // For example 1.4 becomes about -0.17 and -1.4 about 0.17, while 0.5 stays as it is. A single
  // step is taken, so 3.0 still comes out as about 1.43.
  return angle;
}

// Only stores the values; nothing is invalidated here, so the outline changes with the next draw.
void CSubImageBox::SetStraighten(bool on, double angle) {
  m_straighten = on;
  m_angle = angle;
}

// Tracking starts even for a press outside the box, but the box is then unselected and OnMouseMove
// leaves its points alone.
bool CSubImageBox::OnLButtonDown(UINT, int x, int y, float z) {
  m_tracking = true;
  m_selected = InRect(BoundingRectOfPoints(m_points, z), x, y);
  m_lastX = x;
  m_lastY = y;
  return m_selected;
}

void CSubImageBox::OnMouseMove(UINT, int x, int y, float z) {
  // The hit code is refreshed only while no button is held, so a drag keeps the code it began
  // with. Corners and edges are not told apart: -1 is anywhere inside, -2 outside.
  if (m_selected && !m_tracking) {
    m_hit = InRect(BoundingRectOfPoints(m_points, z), x, y) ? -1 : -2;
    if (m_hit == -1) SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
  }
  if (m_tracking) {
    if (m_selected) DragHandle(&m_points, z, m_lastX, m_lastY, x, y, m_hit);
    if (m_points.size() >= 2 && m_owner) {
      RECT r = BoundingRectOfPoints(m_points, z);
      // The longer side serves as margin because a turned outline reaches past the upright
      // rectangle; a 100 x 60 box is invalidated with 100 more on each side.
      int grow = std::max(r.right - r.left, r.bottom - r.top);
      m_owner->InvalidateImageRect(
          RECT{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow});
    }
  }
  m_lastX = x;
  m_lastY = y;
}

void CSubImageBox::OnLButtonUp(UINT, int x, int y, float) {
  m_tracking = false;
  m_lastX = x;
  m_lastY = y;
}

void CSubImageBox::SetImage(const uint8_t* pixels, int w, int h) {
  if (!pixels || w <= 0 || h <= 0) return;
  if (m_picture.IsNull() || m_picture.GetWidth() != w || m_picture.GetHeight() != h ||
      m_picture.GetBPP() != 24) {
    if (!m_picture.Create(w, -h, 24)) return;
  }
  // Source rows are packed at w * 3 bytes, whereas a 24-bit bitmap pads rows to four bytes (15
  // against 16 for a width of 5), so each row is copied by itself.
  for (int y = 0; y < h; ++y)
    memcpy(m_picture.GetPixelAddress(0, y), pixels + static_cast<size_t>(y) * w * 3,
           static_cast<size_t>(w) * 3);
  if (m_points.empty()) m_points.push_back(PointF{0, 0});
  // A box that already has two points keeps them, so a later picture of another size is stretched
  // into the same place.
  if (m_points.size() < 2) m_points.push_back(PointF{static_cast<float>(w), static_cast<float>(h)});
  if (m_owner) {
    // No zoom is passed in, so the one from the last DrawToImage is used. With a line width of 5
    // at zoom 0.5 the margin is 2.5, rounded to 3.
    RECT r = BoundingRectOfPoints(m_points, m_lastZoom);
    int grow = RoundHalfAway(m_lineWidth * m_lastZoom);
    m_owner->InvalidateImageRect(RECT{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow});
  }
}

void CSubImageBox::DrawToImage(w32::Image& image, int a, int b, int, int, float z) {
  m_lastZoom = z;
  if (m_picture.IsNull() || image.IsNull()) return;
  const RECT r = BoundingRectOfPoints(m_points, z);
  ImageDC dc(image);
  // Shifts the origin so the box can be drawn in zoomed picture coordinates: with a = 200, a left
  // edge at 300 lands on column 100.
  SetViewportOrgEx(dc, -a, -b, nullptr);
  SetStretchBltMode(dc, z <= 1 ? HALFTONE : COLORONCOLOR);
  m_picture.StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, SRCCOPY);
  if (m_selected) {
    ScopedSelect pen(dc, CreatePen(PS_SOLID, 1, m_colour));
    ScopedSelect brush(dc, GetStockObject(NULL_BRUSH), false);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  if (m_straighten) {
    const double angle = ReducedAngle(m_angle);
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom},
                              {r.left, r.bottom}};
    POINT turned[4];
    // Turns each corner about the box's centre. As y grows downwards, a positive angle turns
    // clockwise on screen.
    for (int i = 0; i < 4; ++i) {
      double dx = corners[i].x - cx, dy = corners[i].y - cy;
      turned[i] = POINT{static_cast<LONG>(cx + dx * cs - dy * sn),
                        static_cast<LONG>(cy + dx * sn + dy * cs)};
    }
    // Polyline does not close a figure, so the first corner is repeated at the end.
    const POINT outline[5] = {turned[3], turned[0], turned[1], turned[2], turned[3]};
    ScopedSelect pen(dc, CreatePen(PS_SOLID, 3, 0x00FF00));
    Polyline(dc, outline, 5);
  }
}

void CSubImageBox::DrawToFrame(w32::Image& frame) {
  if (m_picture.IsNull() || frame.IsNull() || frame.GetBPP() != 24) return;
  const RECT R = GetBoundingRect();
  if (!m_straighten) {
    ImageDC dc(frame);
    SetStretchBltMode(dc, HALFTONE);
    m_picture.StretchBlt(dc, R.left, R.top, R.right - R.left, R.bottom - R.top, SRCCOPY);
    return;
  }
  const double angle = ReducedAngle(m_angle);
  const int w = m_picture.GetWidth(), h = m_picture.GetHeight();
  // The diagonal is the side of a square that holds the picture at any angle: 640 x 480 gives 800.
  const int B = static_cast<int>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
  cv::Mat square(B, B, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::Mat mask(B, B, CV_8UC1, cv::Scalar(0));
  const cv::Rect place((B - w) / 2, (B - h) / 2, w, h);
  for (int y = 0; y < h; ++y)
    memcpy(square.ptr(place.y + y) + place.x * 3, m_picture.GetPixelAddress(0, y),
           static_cast<size_t>(w) * 3);
  mask(place).setTo(255);
  // OpenCV takes degrees and turns counter-clockwise for positive values; the minus sign makes the
  // burned picture turn the same way as the outline in DrawToImage.
  const cv::Mat turn =
      cv::getRotationMatrix2D(cv::Point2f(B / 2.0f, B / 2.0f), -angle * 180.0 / CV_PI, 1.0);
  cv::Mat turnedSquare, turnedMask;
  cv::warpAffine(square, turnedSquare, turn, cv::Size(B, B), cv::INTER_LINEAR);
  // Interpolation leaves mask values between 0 and 255 along the turned edges, which marks the
  // pixels mixed with the white filler.
  cv::warpAffine(mask, turnedMask, turn, cv::Size(B, B), cv::INTER_LINEAR);
  // The straightened picture keeps its own size, centred on the box.
  const int ox = R.left - (B + R.left - R.right) / 2, oy = R.top - (B + R.top - R.bottom) / 2;
  const int fw = frame.GetWidth(), fh = frame.GetHeight();
  for (int row = 0; row < B; ++row) {
    int y = oy + row;
    if (y < 0 || y >= fh) continue;
    const uint8_t* m = turnedMask.ptr(row);
    const uint8_t* s = turnedSquare.ptr(row);
    auto* out = static_cast<uint8_t*>(frame.GetPixelAddress(0, y));
    for (int col = 0; col < B; ++col) {
      int x = ox + col;
      // Only fully covered pixels are copied, so no white fringe enters the frame, and columns
      // beyond the frame are skipped as the rows were above.
      if (m[col] != 255 || x < 0 || x >= fw) continue;
      memcpy(out + x * 3, s + col * 3, 3);
    }
  }
}

}  // namespace mvcam
