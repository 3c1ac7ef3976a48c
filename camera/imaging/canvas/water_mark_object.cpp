// The watermark.
#include "imaging/canvas/water_mark_object.h"

#include "imaging/canvas/canvas_geometry.h"
#include "imaging/canvas/image_dc.h"
#include "imaging/canvas/object_container.h"
#include "imaging/files/ansi_path.h"
#include "imaging/files/picture_file.h"

#include <w32/sync.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace mvcam {

namespace {

// The picture path of a watermark goes through a 128-byte buffer.
constexpr size_t kPicturePathBuffer = 128;

// Turns a square matrix about its centre by -angle (radians) and scales it.
cv::Mat TurnAndScale(const cv::Mat& square, float angle, float z) {
  const int D = square.cols;
  // OpenCV takes degrees and turns counter-clockwise for positive values, while the watermark's
  // angle is in radians and clockwise, hence the minus: an angle of pi / 2 is passed as -90.
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(D / 2.0f, D / 2.0f),
                                               -angle * 180.0 / CV_PI, 1.0);
  cv::Mat turned, scaled;
  // The output keeps the size D x D. Callers make D the diagonal of the content, so no corner is
  // cut off at any angle. Uncovered pixels become 0, which a mask reads as empty.
  cv::warpAffine(square, turned, turn, cv::Size(D, D), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                 cv::Scalar::all(0));
  // With an empty size the result follows from the factors: D = 100 at zoom 0.5 gives 50 x 50.
  cv::resize(turned, scaled, cv::Size(), z, z, cv::INTER_LINEAR);
  return scaled;
}

}  // namespace

// Takes the time as an argument, so the result depends on nothing else. With a four-digit year the
// stamp has 19 characters, well within the buffer. A picture watermark gets an empty string, as
// its text is a path and not to be shown.
std::wstring BuildWaterMarkText(int kind, const std::wstring& text, const SYSTEMTIME& now) {
  wchar_t stamp[32];
  swprintf(stamp, 32, L"%04d/%02d/%02d-%02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond);
  switch (kind) {
    case kWaterMarkText: return text;
    case kWaterMarkTime: return stamp;
    case kWaterMarkTimeText: return std::wstring(stamp) + L"  " + text;
    default: return std::wstring();
  }
}

std::wstring BuildWaterMarkText(int kind, const std::wstring& text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return BuildWaterMarkText(kind, text, now);
}

// Counts the edges that a ray from the point to the right crosses; an odd count means inside. For
// a square from 0 to 10 and the point (5, 5) only the edge at x = 10 counts, so the result is
// true. An empty polygon gives false.
bool PointInPolygon(int x, int y, const std::vector<POINT>& c) {
  const size_t n = c.size();
  int crossings = 0;
  for (size_t i = 0; i < n; ++i) {
    const POINT& a = c[i];
    const POINT& b = c[(i + 1) % n];
    // A horizontal edge has no single crossing and would divide by zero below.
    if (a.y == b.y) continue;
    // The lower y of an edge belongs to it and the upper does not, so a corner shared by two edges
    // is not counted twice when the ray passes through it.
    if (y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
    float xAt = a.x + static_cast<float>(b.x - a.x) * static_cast<float>(y - a.y) /
                          static_cast<float>(b.y - a.y);
    if (x < xAt) ++crossings;
  }
  return crossings % 2 == 1;
}

void BlendMask(const cv::Mat& mask, w32::Image& target, int x0, int y0, int viewLeft, int viewTop,
               COLORREF colour, float v) {
  if (mask.empty() || target.IsNull() || target.GetBPP() != 24) return;
  // A COLORREF holds blue in its high byte and red in its low one, while the pixels lie in memory
  // as blue, green, red.
  const float c[3] = {static_cast<float>((colour >> 16) & 0xFF),
                      static_cast<float>((colour >> 8) & 0xFF), static_cast<float>(colour & 0xFF)};
  const int tw = target.GetWidth(), th = target.GetHeight();
  for (int i = 0; i < mask.rows; ++i) {
    // The mask's place is given in view coordinates; taking off the view's corner gives the
    // target's own row. Rows and columns that fall outside are skipped, so the mask may hang over
    // any edge.
    int y = y0 + i - viewTop;
    if (y < 0 || y >= th) continue;
    const uint8_t* m = mask.ptr(i);
    auto* row = static_cast<uint8_t*>(target.GetPixelAddress(0, y));
    for (int j = 0; j < mask.cols; ++j) {
      // The mask only says whether to paint: a value of 1 paints as strongly as 255.
      if (!m[j]) continue;
      int x = x0 + j - viewLeft;
      if (x < 0 || x >= tw) continue;
      uint8_t* p = row + x * 3;
      // v is the share of the old pixel that stays. With v = 0.25, an old value of 200 and a
      // colour of 100 give 50 + 75 = 125.
      for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(v * p[ch] + (1 - v) * c[ch]);
    }
  }
}

CWaterMarkObject::CWaterMarkObject() {
  m_lineWidth = 3;
  // Blue, for the selection frame only; the text is painted in m_info.colour.
  m_colour = 0xFF0000;
  // The watermark gets its corners from Set, so there is no stage of drawing it with the mouse.
  m_created = true;
}

// The caller owns the new font. Measuring and rendering both use it, which keeps the measured size
// true to the drawn text.
HFONT CWaterMarkObject::CreateWaterMarkFont() const {
  return CreateFontW(m_info.fontHeight, 0, 0, 0, 400, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"Arial");
}

// Gives the size at zoom 1 without turning, or 0 x 0 on failure. Text is measured from
// m_currentText, which must be set before. For a picture this is also the step that loads
// m_source, which RenderWaterMark later uses without reading the file again.
SIZE CWaterMarkObject::MeasureWaterMark() {
  SIZE size{0, 0};
  switch (m_info.kind) {
    case kWaterMarkText:
    case kWaterMarkTime:
    case kWaterMarkTimeText: {
      HWND desktop = GetDesktopWindow();
      HDC dc = GetDC(desktop);
      if (!dc) return size;
      {
        ScopedSelect font(dc, CreateWaterMarkFont());
        GetTextExtentPoint32W(dc, m_currentText.c_str(), static_cast<int>(m_currentText.size()),
                              &size);
      }
      // The font's scope has ended by now, so the context is handed back with its former font
      // selected.
      ReleaseDC(desktop, dc);
      return size;
    }
    case kWaterMarkPicture: {
      // Released first, so that a failed read does not leave the previous picture in place.
      m_source.release();
      std::string ansi;
      if (!ToAnsiPath(m_info.text.c_str(), kPicturePathBuffer, &ansi)) return size;
      m_source = ReadColourPicture(HostPathOf(ansi));
      if (m_source.empty()) return size;
      return SIZE{m_source.cols, m_source.rows};
    }
    default:
      return size;
  }
}

void CWaterMarkObject::Set(const WaterMarkInfo& info) {
  m_info = info;
  // Must come before the measuring, which reads m_currentText.
  m_currentText = BuildWaterMarkText(m_info.kind, m_info.text);
  SIZE s = MeasureWaterMark();
  int w = s.cx, h = s.cy;
  // With nothing to measure, such as an empty text or an unreadable picture, the corners stay as
  // they were.
  if (w == 0 || h == 0) return;
  if (m_info.kind != kWaterMarkPicture) {
    w += 20;  // a margin of 10 on each side of the text
    h += 20;
  }
  // The given rectangle supplies only its centre. Left 100 and right 300 give 200; a text 80 wide
  // becomes 100 with its margins and spans 150 to 250.
  const int cx = (m_info.left + m_info.right) / 2, cy = (m_info.top + m_info.bottom) / 2;
  const float left = static_cast<float>(cx - w / 2), right = left + w;
  const float top = static_cast<float>(cy - h / 2), bottom = top + h;
  const float gx = (left + right) / 2, gy = (top + bottom) / 2;
  // The corners are turned about the centre. As y grows downwards, this formula turns clockwise on
  // screen for a positive angle, in line with the rendering.
  const double a = m_info.angle, cs = std::cos(a), sn = std::sin(a);
  const PointF box[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  m_points.clear();
  for (const PointF& p : box)
    m_points.push_back(PointF{static_cast<float>(gx + (p.x - gx) * cs - (p.y - gy) * sn),
                              static_cast<float>(gy + (p.x - gx) * sn + (p.y - gy) * cs)});
  m_created = true;
  // The offset of pi defeats the comparison in RenderWaterMark, which does not look at the font
  // height or the picture path and would otherwise keep the old mask.
  m_renderedAngle = m_info.angle - static_cast<float>(CV_PI);  // the next drawing renders anew
}

// The bounding rectangle of a turned box is larger than the box but shares its centre, up to
// rounding. Since Set reads only the centre, a record can be passed back without the watermark
// growing or wandering.
WaterMarkInfo CWaterMarkObject::GetInfo() {
  WaterMarkInfo info = m_info;
  RECT r = GetBoundingRect();
  info.left = r.left;
  info.top = r.top;
  info.right = r.right;
  info.bottom = r.bottom;
  return info;
}

void CWaterMarkObject::RenderWaterMark(float z) {
  const bool textKind = m_info.kind == kWaterMarkText || m_info.kind == kWaterMarkTime ||
                        m_info.kind == kWaterMarkTimeText;
  // Reuses the last mask while zoom, angle and text still fit. The comparison is with the values
  // last rendered, so small steps add up: three turns of 0.004 make 0.012 and render anew. Colour
  // and transparency are applied when blending and need no new mask.
  if (std::fabs(m_renderedZoom - z) < 0.01f && std::fabs(m_renderedAngle - m_info.angle) < 0.01f &&
      (m_info.kind == kWaterMarkPicture || (textKind && m_currentText == m_renderedText)))
    return;
  ++m_renderings;
  if (textKind) {
    m_mask.release();
    SIZE s = MeasureWaterMark();
    // The side of the square is the diagonal of the text, so it fits at any angle: 30 x 40 gives
    // 50.
    const int D = static_cast<int>(std::sqrt(static_cast<double>(s.cx) * s.cx +
                                             static_cast<double>(s.cy) * s.cy));
    if (D > 0) {
      w32::Image canvas;
      if (canvas.Create(D, -D, 24)) {
        {
          ImageDC dc(canvas);
          ScopedSelect brush(dc, GetStockObject(BLACK_BRUSH), false);
          ScopedSelect pen(dc, GetStockObject(BLACK_PEN), false);
          Rectangle(dc, 0, 0, D + 1, D + 1);
          ScopedSelect font(dc, CreateWaterMarkFont());
          // White on black makes the brightness of each pixel its mask value.
          SetTextColor(dc, 0xFFFFFF);
          SetBkMode(dc, TRANSPARENT);
          TextOutW(dc, (D - s.cx) / 2, (D - s.cy) / 2, m_currentText.c_str(),
                   static_cast<int>(m_currentText.size()));
        }
        // This matrix only borrows the bitmap's memory, so the canvas must outlive it; the grey
        // conversion makes the copy that is kept.
        cv::Mat colour(D, D, CV_8UC3, canvas.GetBits(), static_cast<size_t>(canvas.GetPitch()));
        cv::Mat grey;
        cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
        m_mask = TurnAndScale(grey, m_info.angle, z);
      }
    }
  } else if (m_info.kind == kWaterMarkPicture) {
    m_mask.release();
    m_picture.release();
    if (!m_source.empty()) {
      const int c = m_source.cols, r = m_source.rows;
      const int D = static_cast<int>(std::sqrt(static_cast<double>(r) * r + static_cast<double>(c) * c));
      // Centres the picture in the square, as turning is about the square's centre.
      const cv::Rect place((D - c) / 2, (D - r) / 2, c, r);
      cv::Mat square(D, D, CV_8UC3, cv::Scalar::all(0));
      m_source.copyTo(square(place));
      // The picture needs a mask of its own, because its black pixels look the same as the empty
      // border. Both get the same turn and zoom and so match pixel for pixel.
      cv::Mat shape(D, D, CV_8UC1, cv::Scalar(0));
      shape(place).setTo(255);
      m_picture = TurnAndScale(square, m_info.angle, z);
      m_mask = TurnAndScale(shape, m_info.angle, z);
    }
  }
  // Recorded even when no mask came out, so a failed rendering is not repeated at each drawing.
  m_renderedZoom = z;
  m_renderedAngle = m_info.angle;
  m_renderedText = m_currentText;
}

void CWaterMarkObject::DrawToImage(w32::Image& image, int a, int b, int, int, float z) {
  const RECT R = BoundingRectOfPoints(m_points, z);
  if (R.right <= R.left || R.bottom <= R.top || image.IsNull()) return;
  // The percentage becomes the share of the view that stays: 25 gives 0.25. Clamping keeps the
  // blend below within 0 to 255.
  float v = m_info.transparency / 100.0f;
  v = std::min(1.0f, std::max(0.0f, v));
  m_currentText = BuildWaterMarkText(m_info.kind, m_info.text);  // a time stamp shows the time now
  RenderWaterMark(z);
  if (m_info.kind == kWaterMarkPicture) {
    if (!m_picture.empty() && !m_mask.empty() && image.GetBPP() == 24) {
      // Puts the middle of the square over the middle of the box. A square 140 wide over a box 100
      // wide starts 20 pixels left of it.
      const int ox = R.left - (m_picture.cols - (R.right - R.left)) / 2 - a;
      const int oy = R.top - (m_picture.rows - (R.bottom - R.top)) / 2 - b;
      const int tw = image.GetWidth(), th = image.GetHeight();
      for (int i = 0; i < m_mask.rows; ++i) {
        int y = oy + i;
        if (y < 0 || y >= th) continue;
        const uint8_t* m = m_mask.ptr(i);
        const uint8_t* p = m_picture.ptr(i);
        auto* row = static_cast<uint8_t*>(image.GetPixelAddress(0, y));
        for (int j = 0; j < m_mask.cols; ++j) {
          int x = ox + j;
          // Only full mask values are painted. Pixels along the turned edge are mixed with the
          // black border and would show as a dark rim.
          if (m[j] != 255 || x < 0 || x >= tw) continue;
          uint8_t* d = row + x * 3;
          for (int ch = 0; ch < 3; ++ch)
            d[ch] = static_cast<uint8_t>(v * d[ch] + (1 - v) * p[j * 3 + ch]);
        }
      }
    }
  } else if (m_info.kind != kWaterMarkPicture) {
    // Text masks are also placed centre on centre, since the square is usually larger than the
    // box. An empty mask draws nothing.
    BlendMask(m_mask, image, (R.left + R.right) / 2 - m_mask.cols / 2,
              (R.top + R.bottom) / 2 - m_mask.rows / 2, a, b, m_info.colour, v);
  }
  if (m_selected) {
    ImageDC dc(image);
    SetViewportOrgEx(dc, -a, -b, nullptr);
    DrawFrame(dc, R, m_points, &m_handles, z);
  }
}

// Handle i is corner i in view coordinates, so a hit index can be used for either list.
void CWaterMarkObject::ComputeHandles(float z) {
  m_handles.clear();
  for (const PointF& p : m_points)
    m_handles.push_back(POINT{RoundHalfAway(p.x * z), RoundHalfAway(p.y * z)});
}

void CWaterMarkObject::DrawFrame(HDC dc, const RECT&, const std::vector<PointF>&,
                                 std::vector<POINT>*, float z) {
  if (!m_selected) return;
  // Works from the object's own corners and handles, not from the ones passed in.
  ComputeHandles(z);
  if (m_handles.empty()) return;
  std::vector<POINT> outline;
  // Polyline does not close a figure, so the last corner is put in front as well: four corners
  // give five points.
  outline.push_back(m_handles.back());
  outline.insert(outline.end(), m_handles.begin(), m_handles.end());
  ScopedSelect pen(dc, CreatePen(PS_SOLID, 1, m_colour));
  Polyline(dc, outline.data(), static_cast<int>(outline.size()));
  ScopedSelect brush(dc, GetStockObject(WHITE_BRUSH), false);
  for (const POINT& h : m_handles) Ellipse(dc, h.x - 5, h.y - 5, h.x + 6, h.y + 6);
}

bool CWaterMarkObject::OnLButtonDown(UINT, int x, int y, float z) {
  m_tracking = true;
  // Computed afresh, so that a press is judged at the current zoom even without a drawing in
  // between. The handles also serve as the turned outline for the inside test.
  ComputeHandles(z);
  m_selected = OnHandle(x, y) || PointInPolygon(x, y, m_handles);
  m_lastX = x;
  m_lastY = y;
  return m_selected;
}

void CWaterMarkObject::OnMouseMove(UINT, int x, int y, float z) {
  if (m_selected && !m_tracking) {
    // Inside is judged here by the upright bounding rectangle, which is wider than the turned
    // outline that a press is tested against.
    TrackHit(x, y, z);
    if (m_hit != -2) SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
  }
  if (m_tracking && m_selected) {
    // Both calls need the previous mouse position, so it is updated only after them.
    DragHandle(&m_points, z, m_lastX, m_lastY, x, y, m_hit);
    InvalidateDragged(x, y, z);
  }
  m_lastX = x;
  m_lastY = y;
}

void CWaterMarkObject::OnLButtonUp(UINT, int x, int y, float) {
  m_tracking = false;
  m_lastX = x;
  m_lastY = y;
}

void CWaterMarkObject::DragHandle(std::vector<PointF>* points, float z, int ox, int oy, int nx,
                                  int ny, int hit) {
  // A move leaves the angle alone, so the rendered mask can be used again.
  if (hit == -1) {
    const float dx = static_cast<float>(nx - ox) / z, dy = static_cast<float>(ny - oy) / z;
    for (PointF& p : *points) {
      p.x += dx;
      p.y += dy;
    }
    return;
  }
  // A hit of -2 ends here and changes nothing.
  if (hit < 0 || hit >= static_cast<int>(points->size())) return;
  // A corner turns the watermark about the mean of its corners.
  float gx = 0, gy = 0;
  for (const PointF& p : *points) {
    gx += p.x;
    gy += p.y;
  }
  gx /= static_cast<float>(points->size());
  gy /= static_cast<float>(points->size());
  // The turn is the difference between the directions from the centre to the new and the old mouse
  // position. About (0, 0), going from (10, 0) to (0, 10) gives pi / 2, a quarter turn clockwise
  // on screen. A jump of a full circle where atan2 wraps does no harm, as sine and cosine are
  // unchanged by it.
  const double turn = std::atan2(ny / z - gy, nx / z - gx) - std::atan2(oy / z - gy, ox / z - gx);
  // The angle must change together with the corners: the rendering reads the angle, while the
  // frame and the position come from the corners.
  m_info.angle += static_cast<float>(turn);
  const double cs = std::cos(turn), sn = std::sin(turn);
  for (PointF& p : *points) {
    const double x = p.x - gx, y = p.y - gy;
    p = PointF{static_cast<float>(gx + x * cs - y * sn), static_cast<float>(gy + x * sn + y * cs)};
  }
}

}  // namespace mvcam
