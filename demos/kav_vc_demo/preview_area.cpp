/*
 * Keeps an upright copy of the latest frame, so the caller's buffer need not outlive SetFrame, and
 * draws it on the next paint event with the crop frame on top. SetFrame hides the crop frame, so
 * SetCropFrame must follow it for every frame that should show one. Left-button mouse events go
 * out through the callbacks, if set.
 */
#include "preview_area.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstring>

namespace kavvc {
namespace {

constexpr int kCropFrameWidth = 2;

DemoPoint PointOf(const QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  return DemoPoint{p.x(), p.y()};
}

}  // namespace

PreviewArea::PreviewArea(QWidget* parent) : QWidget(parent) {}

void PreviewArea::SetFrame(const unsigned char* pixels, int width, int height, const DemoRect& target,
                           StretchMode mode) {
  // Rows come bottom-up, each exactly width * 3 bytes: copy them upright
  // into an image with Qt's own row alignment.
  if (frame_.width() != width || frame_.height() != height || frame_.format() != QImage::Format_BGR888)
    frame_ = QImage(width, height, QImage::Format_BGR888);
  // QImage pads rows to 4 bytes, hence the copy row by row: 511 pixels fill 1533 bytes but occupy
  // 1536. Upright row 0 comes from source row height - 1.
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    std::memcpy(frame_.scanLine(y), pixels + static_cast<size_t>(height - 1 - y) * stride, stride);
  target_ = QRect(target.left, target.top, target.Width(), target.Height());
  smooth_ = mode == StretchMode::kHalftone;
  showCrop_ = false;  // the new frame paints over the old crop frame
  update();
}

void PreviewArea::SetCropFrame(const DemoRect& rect) {
  crop_ = QRect(rect.left, rect.top, rect.Width(), rect.Height());
  showCrop_ = true;
  update();
}

void PreviewArea::Clear() {
  frame_ = QImage();
  showCrop_ = false;
  update();
}

void PreviewArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!frame_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    painter.drawImage(target_, frame_);
  }
  if (showCrop_ && crop_.width() > 0 && crop_.height() > 0) {
    // A drag frame: edges of the rectangle's own area, two pixels thick.
    int t = kCropFrameWidth;
    // QRect's bottom() and right() lie inside the rectangle: with top 200 and height 50, bottom()
    // is 249 and the lower edge covers rows 248 and 249.
    const QRect& c = crop_;
    painter.fillRect(QRect(c.left(), c.top(), c.width(), std::min(t, c.height())), Qt::red);
    painter.fillRect(QRect(c.left(), c.bottom() - t + 1, c.width(), std::min(t, c.height())), Qt::red);
    painter.fillRect(QRect(c.left(), c.top(), std::min(t, c.width()), c.height()), Qt::red);
    painter.fillRect(QRect(c.right() - t + 1, c.top(), std::min(t, c.width()), c.height()), Qt::red);
  }
}

void PreviewArea::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onPress) onPress(PointOf(e));
}

void PreviewArea::mouseMoveEvent(QMouseEvent* e) {
  // A move event's button() is always NoButton, so the held buttons are tested instead.
  if ((e->buttons() & Qt::LeftButton) && onMove) onMove(PointOf(e));
}

void PreviewArea::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onRelease) onRelease(PointOf(e));
}

}  // namespace kavvc
