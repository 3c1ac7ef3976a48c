// The watermark: a text, a time stamp, both, or a picture from a file,
// turned by an angle and blended over the picture with a colour and a
// transparency. The user moves it by its inside and turns it by its
// corners. Its rendering is cached until the zoom, the angle or the text
// changes.
#pragma once

#include "imaging/canvas/track_rectangle.h"
#include "imaging/canvas/water_mark_info.h"

#include <opencv2/core.hpp>

#include <string>

namespace mvcam {

// The text a watermark shows: the text (kind 0), the local time stamp
// "%04d/%02d/%02d-%02d:%02d:%02d" (kind 2), the time stamp, two spaces and
// the text (kind 3); empty for other kinds.
std::wstring BuildWaterMarkText(int kind, const std::wstring& text, const SYSTEMTIME& now);
std::wstring BuildWaterMarkText(int kind, const std::wstring& text);

// Even-odd test of (x, y) against the polygon through `corners`.
bool PointInPolygon(int x, int y, const std::vector<POINT>& corners);

// Lays `colour` over `target` wherever `mask` is not 0, as
// v x target + (1 - v) x colour; mask pixel (i, j) lands on column
// x0 + j - viewLeft, row y0 + i - viewTop.
void BlendMask(const cv::Mat& mask, w32::Image& target, int x0, int y0, int viewLeft, int viewTop,
               COLORREF colour, float v);

class CWaterMarkObject : public CTrackRectangle {
 public:
  CWaterMarkObject();

  bool OnLButtonDown(UINT flags, int x, int y, float z) override;
  void OnMouseMove(UINT flags, int x, int y, float z) override;
  void OnLButtonUp(UINT flags, int x, int y, float z) override;
  void DrawToImage(w32::Image& image, int a, int b, int c, int d, float z) override;

  // Stores the record, measures the watermark and places its four corners
  // about the record's centre, turned by its angle.
  void Set(const WaterMarkInfo& info);
  // The record with its rectangle replaced by the turned box at zoom 1.
  WaterMarkInfo GetInfo();

  // Size of the watermark: the text's extent in the watermark font, or the
  // picture's; (0, 0) when there is nothing to show.
  SIZE MeasureWaterMark();
  // Renders the mask (and picture) at zoom z and the record's angle, unless
  // the cached rendering is still good.
  void RenderWaterMark(float z);

  const cv::Mat& Mask() const { return m_mask; }
  int Renderings() const { return m_renderings; }

 protected:
  void DrawFrame(HDC dc, const RECT& rect, const std::vector<PointF>& points,
                 std::vector<POINT>* handles, float z) override;
  void DragHandle(std::vector<PointF>* points, float z, int ox, int oy, int nx, int ny,
                  int hit) override;

 private:
  HFONT CreateWaterMarkFont() const;
  void ComputeHandles(float z);

  WaterMarkInfo m_info;
  float m_renderedZoom = -1.0f;
  float m_renderedAngle = 0;
  std::wstring m_renderedText;
  std::wstring m_currentText;
  cv::Mat m_picture;  // the turned and scaled picture of a picture watermark
  cv::Mat m_mask;     // the turned and scaled shape
  cv::Mat m_source;   // the picture file as loaded
  int m_renderings = 0;
};

}  // namespace mvcam
