// The preview canvas: a static control that shows the newest camera frame
// at one of eleven zoom levels or fitted to the window, pans with the left
// button, zooms with the wheel about the mouse, turns by quarter turns,
// lays an overlay picture over the view with a raster operation and
// carries the crop box, the sub-image box and the watermark.
//
// Everything is composed off screen: the scaled visible part is kept in a
// view cache that only a new frame, a zoom change, a resize or a pan
// recomputes (a pan renders only the strip that came into view); a paint
// lays the objects over a copy of it and reaches the window in one copy.
//
// The canvas lives on the thread that owns its window; other threads reach
// it by sending messages to that window, and it is destroyed there too. A display that derives from it
// decodes its own messages in WindowProc and passes the rest to the
// canvas's.
#pragma once

#include "imaging/canvas/canvas_messages.h"
#include "imaging/canvas/frame_provider.h"
#include "imaging/canvas/sub_image_box.h"
#include "imaging/canvas/track_rectangle.h"
#include "imaging/canvas/water_mark_info.h"
#include "imaging/canvas/water_mark_object.h"

#include <w32/gdi.h>
#include <w32/imaging.h>
#include <w32/user.h>

#include <opencv2/core.hpp>

#include <memory>

namespace mvcam {

class CObjectContainer {
 public:
  CObjectContainer();
  virtual ~CObjectContainer();
  CObjectContainer(const CObjectContainer&) = delete;
  CObjectContainer& operator=(const CObjectContainer&) = delete;

  // Creates the canvas window as a child of `parent` at `rect` (parent
  // client coordinates) with control id `id`: a static control, bordered
  // and notifying by default.
  BOOL Create(HWND parent, const RECT& rect, UINT id,
              DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | SS_NOTIFY);
  void DestroyWindow();
  HWND GetSafeHwnd() const { return m_hwnd; }

  // ---- Operations the display calls.
  void SetImage(const cv::Mat& frame);
  // A frame shown from a reduced copy: `frame` holds the picture of a
  // width x height frame shrunk by a whole factor (1, 2, 4 or 8; its size
  // is width and height divided by it). Zoom, layout and every object
  // work in the frame's own coordinates; only the pixels drawn come from
  // the copy. Ignored when the sizes do not match such a factor.
  void SetImage(const cv::Mat& frame, int width, int height);
  void NewCropRectangle();
  bool SetCropRectangle(const CropRectRecord& rect);
  void RemoveCropRectangle();
  bool AddSubImageBox(int left, int top, int right, int bottom);
  void RemoveSubImageBox();
  void SetSubImage(const uint8_t* pixels, int width, int height);
  bool SetWaterMark(WaterMarkInfo info);
  void RemoveWaterMark();
  // kind 0: the crop box's RECT, 1: the sub-image box's RECT (picture
  // coordinates), 2: the watermark's WaterMarkInfo. False for a missing
  // object or another kind.
  bool GetObjectInfo(int kind, void* out);
  // Draws the sub-image box's picture and the watermark (unselected, zoom
  // 1) into a 24-bit frame. 1 for a null or empty frame, else 0.
  LRESULT DrawObjectsToImage(w32::Image* frame);
  bool Rotate90();
  bool Rotate270();
  bool Rotate180();
  void ZoomIn();
  void ZoomOut();
  void ZoomToFit();
  void EnableZoom(bool enable);
  bool SetOverlayImage(DWORD rop, const cv::Mat& overlay);
  void SetFrameProvider(IFrameProvider* provider) { m_frameProvider = provider; }

  // ---- What the objects call back.
  // Invalidates a rectangle given in view coordinates, without erasing.
  void InvalidateImageRect(const RECT& viewRect);
  // The picture's size (the frame's, also when shown from a reduced
  // copy); false without a picture.
  bool PictureSize(int* width, int* height) const;
  // The largest factor (1, 2, 4 or 8) by which the frames may come
  // reduced without the view losing detail: the view at the current zoom
  // shows no more than one picture pixel of the reduced copy per window
  // pixel. 1 while the canvas has no client area: nothing is shown, and
  // the frames are kept for capture.
  int ReductionAllowed() const;

  // ---- State, for the display and for tests.
  float Zoom() const { return m_zoom; }
  float FitScaleValue() const { return m_fitScale; }
  bool FitMode() const { return m_fitMode; }
  bool ZoomEnabled() const { return m_zoomEnabled; }
  int Rotation() const { return m_rotation; }
  const RECT& ViewWindow() const { return m_viewWindow; }
  const RECT& Destination() const { return m_destination; }
  const RECT& ClientRect() const { return m_clientRect; }
  const w32::Image& Picture() const { return m_picture; }
  int PictureReduction() const { return m_reduction; }
  const w32::Image& ViewCache() const { return m_viewCache; }
  CTrackRectangle* CropBox() const { return m_cropBox.get(); }
  CSubImageBox* SubImageBox() const { return m_subImageBox.get(); }
  CWaterMarkObject* WaterMark() const { return m_waterMark.get(); }
  CDrawObject* SelectedObject() const { return m_selected; }

 protected:
  // The canvas's message map; every message it does not end goes to
  // Default. A display overrides this and calls it for the rest.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The static control's own processing.
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

  int OnCreate(const CREATESTRUCTW* cs);
  void OnSize(int cx, int cy);
  void OnPaint();
  void OnMouseMove(UINT flags, int x, int y);
  void OnLButtonDown(UINT flags, int x, int y);
  void OnLButtonUp(UINT flags, int x, int y);
  void OnLButtonDblClk(UINT flags, int x, int y);
  bool OnRButtonDown(UINT flags, int x, int y);
  void OnRButtonUp(UINT flags, int x, int y);
  void OnMouseWheel(UINT flags, short delta, POINT screen);
  LRESULT OnPullFrame();
  LRESULT OnSetFrameOrSubImage(WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK CanvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static bool RegisterCanvasClass();

  void Layout(int ax, int ay, int px, int py);
  void RenderViewWindow(float z, const RECT& view);
  void RenderViewRegion(float z, const RECT& view, int dx, int dy);
  void StretchToCanvas(float z);
  void PanView(const RECT& oldView);
  void Redraw();  // StretchToCanvas in fit mode, else RenderViewWindow
  void ZoomStep(bool in);
  bool Rotate(int degrees);  // 90 clockwise, 270 counter-clockwise, 180
  POINT PictureCentreUnderView() const;
  POINT ToView(int x, int y) const;
  void DeselectAllBut(CDrawObject* keep);
  void ForgetSelection(CDrawObject* object);
  void CopyViewImageToCache(int width, int height);
  void Invalidate(const RECT* rect, bool erase);
  void ReleaseCanvasBitmap();

  HWND m_hwnd = nullptr;
  int m_canvasWidth = 0;
  int m_canvasHeight = 0;
  IFrameProvider* m_frameProvider = nullptr;  // not owned
  HDC m_memDC = nullptr;
  HBITMAP m_canvasBitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  CDrawObject* m_selected = nullptr;  // one of the three objects, not owned
  std::unique_ptr<CTrackRectangle> m_cropBox;
  std::unique_ptr<CSubImageBox> m_subImageBox;
  std::unique_ptr<CWaterMarkObject> m_waterMark;
  DWORD m_overlayRop = SRCCOPY;
  bool m_zoomEnabled = true;
  bool m_panning = false;
  int m_rotation = 0;
  w32::Image m_picture;    // the newest frame, 24 bits, reduced by m_reduction
  int m_width = 0;         // the frame's size: picture coordinates
  int m_height = 0;
  int m_reduction = 1;     // picture coordinates per pixel of m_picture
  w32::Image m_viewImage;  // canvas-sized: the visible part with the objects
  w32::Image m_viewCache;  // canvas-sized: the visible part without objects
  RECT m_viewWindow{};
  w32::Image m_overlay;
  RECT m_clientRect{};
  RECT m_destination{};
  float m_zoom = -1.0f;
  float m_fitScale = 1.0f;
  bool m_fitMode = false;
  int m_lastMouseX = 0;
  int m_lastMouseY = 0;
  WNDPROC m_staticProc = nullptr;
};

}  // namespace mvcam
