// What the camera demo's dialog logic asks of its window. The Qt dialog is
// one implementation; tests use a recording one.
#pragma once

#include <string>

namespace kavvc {

struct DemoPoint {
  int x = 0, y = 0;
};

// A rectangle in the preview area's client coordinates; right and bottom
// are outside it, as in Windows.
struct DemoRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(DemoPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const DemoRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// How a frame is stretched: colour-on-colour (fast, pixels repeated) when
// it is enlarged, halftone (smooth) otherwise.
enum class StretchMode { kColorOnColor, kHalftone };

class CameraDemoView {
 public:
  virtual ~CameraDemoView() = default;

  // A modal message box with an OK button.
  virtual void ShowMessage(const std::wstring& text, const std::wstring& caption) = 0;

  // The camera list (1000) and the format list (1001).
  virtual void AddDevice(const std::wstring& entry) = 0;
  virtual void SelectDevice(int index) = 0;
  virtual void ClearFormats() = 0;
  virtual void AddFormat(const std::wstring& entry) = 0;

  virtual void SetSaveButtonText(const std::wstring& text) = 0;
  virtual void SetRotateButtonText(const std::wstring& text) = 0;
  virtual void FocusSaveButton() = 0;

  // The preview timer; StartTimer gives its id (0 when none could start).
  virtual int StartTimer(int periodMs) = 0;
  virtual void KillTimer(int id) = 0;

  // The preview area's client size in pixels.
  virtual int PreviewWidth() const = 0;
  virtual int PreviewHeight() const = 0;
  // Paints a frame (24-bit BGR, rows bottom-up, width * 3 bytes each) into
  // `target` of the preview area.
  virtual void PaintFrame(const unsigned char* pixels, int width, int height, const DemoRect& target,
                          StretchMode mode) = 0;
  // Draws the manual crop frame over the frame just painted.
  virtual void DrawCropFrame(const DemoRect& rect) = 0;
  // Invalidates the dialog: the preview area shows its background until
  // the next frame.
  virtual void Repaint() = 0;

  // Opens a file with the desktop's "open" action (a Windows path).
  virtual void OpenFile(const std::string& path) = 0;
  virtual void EndDialog() = 0;
};

}  // namespace kavvc
