// The camera demo's preview area: shows the last painted frame at its
// rectangle on the dialog's background, the manual crop frame over it, and
// hands mouse presses, drags and releases to the dialog logic.
#pragma once

#include "camera_demo_view.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

namespace kavvc {

class PreviewArea : public QWidget {
 public:
  explicit PreviewArea(QWidget* parent);

  void SetFrame(const unsigned char* pixels, int width, int height, const DemoRect& target, StretchMode mode);
  void SetCropFrame(const DemoRect& rect);
  void Clear();

  std::function<void(DemoPoint)> onPress, onMove, onRelease;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage frame_;  // upright, as the camera sees it
  QRect target_;
  bool smooth_ = true;
  QRect crop_;
  bool showCrop_ = false;
};

}  // namespace kavvc
