// CShowVideoImpl: the preview display that is itself the preview canvas,
// a child window inside the caller's window, run by the caller's thread
// (which must handle window messages for the preview to run). Create and
// delete it on that thread.
#pragma once

#include "capture/display/show_video_pro.h"
#include "imaging/canvas/object_container.h"

class CShowVideoImpl : public CShowVideoPro, public mvcam::CObjectContainer {
 public:
  CShowVideoImpl();
  ~CShowVideoImpl() override;

  // Starts both workers and creates the canvas window in `parent`. True
  // when the window exists.
  bool Create(HWND parent, int left, int top, int right, int bottom) override;
  bool SetAngle(int degrees) override;
  void Zoom(bool in) override;

  // The display's operations of the same names as the canvas's.
  using CShowVideoPro::AddSubImageBox;
  using CShowVideoPro::RemoveSubImageBox;
  using CShowVideoPro::RemoveWaterMark;
  using CShowVideoPro::SetOverlayImage;
  using CShowVideoPro::SetWaterMark;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
