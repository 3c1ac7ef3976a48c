// CShowVideoThread: the preview display with a window of its own, class
// "ShowVideoWindow", created and run on a thread of its own. Its window
// creates the canvas as a child filling its client area and decodes the
// display messages into calls of it.
#pragma once

#include "capture/display/show_video_pro.h"

class CShowVideoThread : public CShowVideoPro {
 public:
  CShowVideoThread();
  ~CShowVideoThread() override;

  // Starts the window thread and both workers, then handles this thread's
  // messages until the window exists or its creation failed. True when the
  // window thread started.
  bool Create(HWND parent, int left, int top, int right, int bottom) override;
  // Also false while the canvas does not exist.
  bool SetAngle(int degrees) override;
  void Zoom(bool in) override;

  bool HasCanvas() const;
  DWORD WindowThreadId() const { return windowThreadId_; }

 private:
  mvcam::UniqueHandle windowThread_;
  DWORD windowThreadId_ = 0;
};
