/*
 * Turns a display's public calls into messages for its window or into direct writes to the shared
 * core. Work on the canvas or the kept frames goes through Send, often with the address of a local
 * variable as a parameter, so it relies on the window having answered when Send returns. Settings
 * such as the outline values and the frame rate limit are stored in the core directly.
 * StartWorkers gives the drawing and the conversion thread the same core, and StopWorkers must
 * come before they can be started again.
 */
#include "capture/display/show_video_pro.h"

#include "capture/display/conversion_worker.h"
#include "capture/display/display_messages.h"
#include "capture/display/display_send.h"
#include "capture/display/display_thread.h"
#include "capture/display/drawing_worker.h"
#include "imaging/canvas/canvas_messages.h"

#include <w32/sync.h>
#include <w32/user.h>

#include <cmath>

using mvcam::DisplayCore;

CShowVideoPro::CShowVideoPro() : core_(std::make_shared<DisplayCore>()) {}

CShowVideoPro::~CShowVideoPro() = default;

HWND CShowVideoPro::GetHWnd() { return core_->window.load(); }

LRESULT CShowVideoPro::Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT whenMissing) const {
  return mvcam::SendToDisplayWindow(*core_, message, wParam, lParam, whenMissing);
}

bool CShowVideoPro::StartWorkers() {
  // Refused while either handle is kept. After a false return from the end of this method one
  // worker may be running, and StopWorkers has to clear it before another try.
  if (drawingWorker_ || conversionWorker_) return false;
  core_->stop.store(false);
  // Both stop signals are cleared before the threads start, or new workers would see the earlier
  // stop request and leave at once.
  if (core_->stopEvent) ResetEvent(core_->stopEvent.get());
  drawingWorker_ = mvcam::StartDisplayThread(mvcam::DrawingWorkerMain, core_);
  conversionWorker_ = mvcam::StartDisplayThread(mvcam::ConversionWorkerMain, core_);
  return drawingWorker_ && conversionWorker_;
}

void CShowVideoPro::StopWorkers() {
  // Both workers are told before either is waited for, so they wind down together. The drawing
  // worker hands frames to the window synchronously, and the caller may be the window's own
  // thread, so the waits must let sent messages through. Each wait is limited by kThreadWaitMs.
  core_->RequestStop();
  mvcam::WaitForThreadHandlingSends(drawingWorker_.get(), kThreadWaitMs);
  mvcam::WaitForThreadHandlingSends(conversionWorker_.get(), kThreadWaitMs);
  // A worker still running holds its own reference to the core.
  drawingWorker_.reset();
  conversionWorker_.reset();
}

void CShowVideoPro::ApplyMargins(RECT* rect) { core_->ApplyMargins(rect); }

bool CShowVideoPro::ApplyAngle(int degrees) {
  // 45 is refused, 360 becomes 0 and 450 becomes 90. An angle already in force sends no message.
  if (degrees % 90 != 0) return false;
  const int angle = degrees % 360;
  if (angle == core_->angle.load()) return true;
  // While the window handles this message, the core still holds the old angle.
  Send(mvcam::kDisplaySetView, mvcam::kDisplayViewAngle, angle, 0);
  // Kept also when the window could not take it: the frames turn anyway.
  core_->angle.store(angle);
  return true;
}

bool CShowVideoPro::SetMargins(int left, int top, int right, int bottom) {
  // Rounds a margin of 0 or more to the nearest multiple of 4, halves upward: 5 / 4.0 + 0.5 is
  // 1.75, cut to 1, giving 4, while 6 gives exactly 2 and so 8.
  auto round4 = [](int v) { return 4 * static_cast<int>(std::trunc(v / 4.0 + 0.5)); };
  mvcam::DisplayMargins margins{round4(left), round4(top), round4(right), round4(bottom)};
  Send(mvcam::kDisplaySetView, mvcam::kDisplayViewMargins, reinterpret_cast<LPARAM>(&margins), 0);
  return true;
}

// Outline mode and the crop box replace each other: turning the mode on removes the box, and
// EnableCropBox turns the mode off. Turning it off here leaves the area fraction and the several
// setting as they were.
void CShowVideoPro::SetOutlineMode(bool on, bool several, float areaFraction) {
  if (on) {
    // Both settings are stored before the mode, so a worker that sees the mode on also finds the
    // values meant for it.
    core_->outlineAreaFraction.store(areaFraction);
    core_->severalOutlines.store(several);
    core_->outlineMode.store(true);
    Send(mvcam::kDisplayRemoveObject, mvcam::kDisplayObjectCropBox, 0, 0);
  } else {
    core_->outlineMode.store(false);
    Send(mvcam::kDisplayClearOutlines, 0, 0, 0);
  }
}

// Shares the area fraction and the several setting with SetOutlineMode, so the last call wins for
// both features. Unlike there, they are stored even when drawing is turned off.
void CShowVideoPro::SetOutlineDrawing(bool on, bool several, float areaFraction) {
  core_->outlineDrawing.store(on);
  core_->severalOutlines.store(several);
  core_->outlineAreaFraction.store(areaFraction);
}

LRESULT CShowVideoPro::EnableCropBox(bool on) {
  if (!on) return Send(mvcam::kDisplayRemoveObject, mvcam::kDisplayObjectCropBox, 0, 0);
  core_->outlineMode.store(false);
  // No box is given here, so LPARAM is zero; SetCropBox sends the same message with a record of
  // the sides.
  return Send(mvcam::kDisplayAddObject, mvcam::kDisplayObjectCropBox, 0, 1);
}

bool CShowVideoPro::GetCropBox(RECT* rect) {
  if (!rect) return false;
  return Send(mvcam::kDisplayGetObject, mvcam::kDisplayObjectCropBox, reinterpret_cast<LPARAM>(rect), 1) == 0;
}

bool CShowVideoPro::SetCropBox(int left, int top, int right, int bottom, BYTE keepAspect) {
  // Only the left and top are raised to 0; the other sides stay. A box from -20 to 300 becomes 0
  // to 300, so it gets 20 narrower instead of moving.
  mvcam::CropRectRecord record{left < 0 ? 0 : left, top < 0 ? 0 : top, right, bottom, keepAspect};
  return Send(mvcam::kDisplayAddObject, mvcam::kDisplayObjectCropBox, reinterpret_cast<LPARAM>(&record), 1) == 0;
}

bool CShowVideoPro::Show(bool show) {
  // Without a window there is nothing to show or hide, and the result is still true.
  if (HWND window = GetHWnd()) ShowWindow(window, show ? SW_SHOW : SW_HIDE);
  return true;
}

BOOL CShowVideoPro::Move(int left, int top, int right, int bottom) {
  return MoveWindow(GetHWnd(), left, top, right - left, bottom - top, TRUE);
}

// The pattern of the frame readers: the window fills a local through the address in LPARAM, and
// WPARAM says what is wanted. A request that is not met leaves the local as it was made, so the
// caller gets an empty matrix.
cv::Mat CShowVideoPro::GetFrame() {
  cv::Mat frame;
  Send(mvcam::kDisplayReadFrames, mvcam::kDisplayReadFrame, reinterpret_cast<LPARAM>(&frame), 1);
  return frame;
}

cv::Mat CShowVideoPro::ShareFrame() {
  cv::Mat frame;
  Send(mvcam::kDisplayReadFrames, mvcam::kDisplayReadSharedFrame, reinterpret_cast<LPARAM>(&frame), 1);
  return frame;
}

cv::Size CShowVideoPro::FrameSize() {
  // Starts as 0 x 0, which is what the caller gets without an answer.
  cv::Size size;
  Send(mvcam::kDisplayReadFrames, mvcam::kDisplayReadFrameSize, reinterpret_cast<LPARAM>(&size), 1);
  return size;
}

cv::Mat CShowVideoPro::GetSubFrame() {
  cv::Mat frame;
  Send(mvcam::kDisplayReadFrames, mvcam::kDisplayReadSubFrame, reinterpret_cast<LPARAM>(&frame), 1);
  return frame;
}

std::vector<cv::Mat> CShowVideoPro::GetCutImages() {
  std::vector<cv::Mat> images;
  Send(mvcam::kDisplayReadFrames, mvcam::kDisplayReadCutImages, reinterpret_cast<LPARAM>(&images), 1);
  return images;
}

bool CShowVideoPro::AddSubImageBox(const RECT& rect) {
  // The message carries a plain address, so a copy is sent instead of the caller's const
  // rectangle.
  RECT box = rect;
  return Send(mvcam::kDisplayAddObject, mvcam::kDisplayObjectSubImageBox, reinterpret_cast<LPARAM>(&box), 1) == 0;
}

bool CShowVideoPro::GetSubImageBox(RECT* rect) {
  if (!rect) return false;
  return Send(mvcam::kDisplayGetObject, mvcam::kDisplayObjectSubImageBox, reinterpret_cast<LPARAM>(rect), 1) == 0;
}

LRESULT CShowVideoPro::RemoveSubImageBox() {
  return Send(mvcam::kDisplayRemoveObject, mvcam::kDisplayObjectSubImageBox, 0, 0);
}

// Taken by value, so the address sent points to this call's own copy and not to the caller's
// record.
bool CShowVideoPro::SetWaterMark(mvcam::WaterMarkInfo info) {
  return Send(mvcam::kDisplayAddObject, mvcam::kDisplayObjectWaterMark, reinterpret_cast<LPARAM>(&info), 1) == 0;
}

bool CShowVideoPro::GetWaterMark(mvcam::WaterMarkInfo* info) {
  if (!info) return false;
  return Send(mvcam::kDisplayGetObject, mvcam::kDisplayObjectWaterMark, reinterpret_cast<LPARAM>(info), 1) == 0;
}

LRESULT CShowVideoPro::RemoveWaterMark() {
  return Send(mvcam::kDisplayRemoveObject, mvcam::kDisplayObjectWaterMark, 0, 0);
}

// Here WPARAM carries the matrix address and LPARAM the raster operation, whereas the object
// messages use WPARAM to name the object.
bool CShowVideoPro::SetOverlayImage(cv::Mat overlay, int rasterOperation) {
  return Send(mvcam::kDisplayOverlay, reinterpret_cast<WPARAM>(&overlay), rasterOperation, 1) == 0;
}

LRESULT CShowVideoPro::EnableWheelZoom(int on) { return Send(mvcam::kDisplayWheelZoom, 0, on, 0); }

// When not recording, the image is left untouched, whereas ComposeFrame empties it first.
void CShowVideoPro::ComposeForRecording(w32::Image& image) {
  if (core_->recording.load()) ComposeFrame(image);
}

void CShowVideoPro::ComposeFrame(w32::Image& image) {
  // Emptied first, so a request that yields no picture does not leave an earlier one to be taken
  // for new.
  image.Destroy();
  Send(mvcam::kDisplayReadFrames, mvcam::kDisplayReadComposed, reinterpret_cast<LPARAM>(&image), 1);
}

// The slot belongs to the core, so the pointer must not be used after the core is gone. An index
// other than 0 or 1 gives null.
mvcam::FrameSlot* CShowVideoPro::InputSlot(int index) {
  return index == 0 || index == 1 ? &core_->input[index] : nullptr;
}

void CShowVideoPro::SetFrameRateLimit(int framesPerSecond) { core_->frameRateLimit.store(framesPerSecond); }

void CShowVideoPro::SetRecording(bool on) { core_->recording.store(on); }

bool CShowVideoPro::IsRecording() const { return core_->recording.load(); }

int CShowVideoPro::Angle() const { return core_->angle.load(); }

bool CShowVideoPro::OutlineMode() const { return core_->outlineMode.load(); }

bool CShowVideoPro::OutlineDrawing() const { return core_->outlineDrawing.load(); }

float CShowVideoPro::OutlineAreaFraction() const { return core_->outlineAreaFraction.load(); }

bool CShowVideoPro::SeveralOutlines() const { return core_->severalOutlines.load(); }

// The sides are kept in the order left, top, right, bottom. A null pointer is skipped, so a caller
// can ask for one side alone.
void CShowVideoPro::GetMargins(int* left, int* top, int* right, int* bottom) const {
  if (left) *left = core_->margins[0].load();
  if (top) *top = core_->margins[1].load();
  if (right) *right = core_->margins[2].load();
  if (bottom) *bottom = core_->margins[3].load();
}

uint64_t CShowVideoPro::FramesReceived() const { return core_->framesReceived.load(); }

uint64_t CShowVideoPro::FramesShown() const { return core_->framesShown.load(); }

int CShowVideoPro::ViewReduction() const { return core_->viewReduction.load(); }
