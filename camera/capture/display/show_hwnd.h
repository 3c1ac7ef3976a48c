// IShowHWnd: what a preview display is asked for first, its window.
#pragma once

#include <w32/types.h>

class IShowHWnd {
 public:
  // The display window: the window of its own, or the canvas window.
  virtual HWND GetHWnd() = 0;

 protected:
  IShowHWnd() = default;
  ~IShowHWnd() = default;  // displays are deleted as CShowVideoPro
};
