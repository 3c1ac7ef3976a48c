// What a slot shows: cut-page type, crop box, rotation, and the copy of the
// newest preview frame.
#include "api/frame/error_codes.h"
#include "api/pipeline/run_capture_pipeline.h"
#include "api/recognition/holder_slot_view.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/session/window_rect.h"

#include <w32/user.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace mvcam {

namespace {

constexpr float kOutlineAreaFraction = 0.03f;

bool RightAngle(int angle) { return angle == 0 || angle == 90 || angle == 180 || angle == 270; }

}  // namespace

// Face tracking keeps the crop box of the slot on the largest face
// (cut-page types 3 and 4); type 4 also captures the face once.
bool CMVCameraInterfacePrivate::StartFaceTracking(int slot) {
  FaceTrackingRun run;
  run.view = std::make_shared<HolderSlotView>(holders_[slot].get());
  run.slot = slot;
  run.settings = settings_[slot];
  run.notifier = Notifications();
  // The automatic capture of type 4 runs the capture pipeline's cut-page,
  // resize and file steps over this slot's holder, which outlives the
  // thread (the thread is stopped before the holder goes).
  SlotHolder* holder = holders_[slot].get();
  run.writer = [holder](const cv::Mat& frame, const DeviceSettings& settings, const std::wstring& path) {
    return RunFaceCapturePipeline(holder, frame, path.c_str(), settings) == err::kOk;
  };
  RecognitionBridges& b = *recognition_;
  return mvcam::StartFaceTracking(b.faceTracker, b.faceEngine, b.folder, std::move(run), faceCapture_) == err::kOk;
}

void CMVCameraInterfacePrivate::StopFaceTracking() {
  recognition_->faceTracker.Stop([] { DispatchPendingMessages(); });
}

int CMVCameraInterfacePrivate::SetSlotCutPageType(int device, int type) {
  if (device < 0 || device >= kSlotCount) return err::kBadDevice;
  DeviceSettings& s = settings_[device];
  SlotHolder* holder = holders_[device].get();
  if (!holder) {
    s.cutPageType = type;
    return err::kOk;
  }
  switch (type) {
    case 0:
    case 1:
      // Leaving the manual crop box keeps it for a later return.
      if (s.cutPageType == 2) holder->GetCropRect(s.savedCropBox);
      StopFaceTracking();
      holder->SetOutlineMode(type == 1, false, kOutlineAreaFraction);
      holder->EnableCropBox(false);
      if (type == 1) holder->EnableCropBox(false);
      s.cutPageType = type;
      return err::kOk;
    case 2:
      StopFaceTracking();
      holder->SetOutlineMode(false, false, kOutlineAreaFraction);
      // Switching the crop box on makes a new, empty one: the saved box
      // goes in after that, or the whole frame would be captured.
      holder->EnableCropBox(true);
      if (!IsRectEmpty(&s.savedCropBox))
        holder->SetCropRect(s.savedCropBox.left, s.savedCropBox.top, s.savedCropBox.right, s.savedCropBox.bottom, 0);
      s.cutPageType = 2;
      return err::kOk;
    case 3:
    case 4:
      holder->SetOutlineMode(false, false, kOutlineAreaFraction);
      s.cutPageType = type;
      faceCapture_ = type == 4;
      if (!StartFaceTracking(device)) {
        StopFaceTracking();
        return err::kFaceTrackingNotStarted;
      }
      return err::kOk;
    default:
      return err::kBadCutPageType;
  }
}

int CMVCameraInterfacePrivate::SetSlotAngle(int device, int angle) {
  if (device < 0 || device > 3) return err::kBadDevice;
  const int slot = device == 3 ? 0 : device;
  DeviceSettings& s = settings_[slot];
  SlotHolder* holder = holders_[slot].get();
  if (!holder) {
    s.angle = angle;  // checked when the slot starts
    return err::kOk;
  }
  if (!RightAngle(angle)) return err::kBadAngle;
  holder->SetAngle(angle);
  s.angle = angle;
  return err::kOk;
}

int CMVCameraInterfacePrivate::SetCurrentCropRect(int left, int top, int width, int height) {
  const int slot = CurrentDeviceIndex();
  if (slot < 0 || slot >= kSlotCount) return err::kBadDevice;
  SlotHolder* holder = holders_[slot].get();
  if (!holder) return err::kNotStarted;
  RECT box;
  if (!RectOfSize(left, top, width, height, box)) return err::kCropRefused;
  // A box outside the frame would cut nothing from it (the empty box
  // clears the crop).
  const cv::Mat frame = holder->GetDisplayFrame();
  if (!IsRectEmpty(&box) && !frame.empty() &&
      (box.left < 0 || box.top < 0 || box.right > frame.cols || box.bottom > frame.rows))
    return err::kCropRefused;
  if (!holder->SetCropRect(box.left, box.top, box.right, box.bottom, 0)) return err::kCropRefused;
  return err::kOk;
}

namespace {

bool QuarterTurned(int angle) { return angle == 90 || angle == 270; }

}  // namespace

void CMVCameraInterfacePrivate::PreviewSize(int32_t& width, int32_t& height) {
  width = height = 0;
  const int slot = CurrentDeviceIndex();
  if (slot < 0 || slot >= kSlotCount) return;
  const DeviceSettings& s = settings_[slot];
  SlotHolder* holder = holders_[slot].get();
  const bool running = holder && s.state == kSlotStarted;
  if (running && !s.stillPinChosen) {
    // A still frame is taken only when the caller asks for the picture.
    const cv::Size frame = holder->GetDisplayFrameSize();
    width = frame.width;
    height = frame.height;
  }
  if (width <= 0 || height <= 0) {
    // Not from the display: turned here as the display will turn it.
    width = height = 0;
    if (running) holder->GetResolution(width, height);
    if (width <= 0 || height <= 0) {
      width = s.width;
      height = s.height;
    }
    if (running && QuarterTurned(s.angle)) std::swap(width, height);
  }
  toldPreviewWidth_[slot] = width;
  toldPreviewHeight_[slot] = height;
}

int CMVCameraInterfacePrivate::CopyPreviewImage(unsigned char* buffer, int32_t* width, int32_t* height) {
  const int slot = CurrentDeviceIndex();
  if (slot < 0 || slot >= kSlotCount || settings_[slot].state != kSlotStarted) return err::kSlotNotRunning;
  SlotHolder* holder = holders_[slot].get();
  if (!holder) return err::kNotStarted;
  const DeviceSettings& s = settings_[slot];
  // The display's frame is shared, not copied: it is only read here.
  const cv::Mat frame = s.stillPinChosen ? holder->GetSourceFrame() : holder->ShareDisplayFrame();
  if (frame.empty()) return err::kEmptyImage;
  if (!buffer) return err::kWriteFailed;
  // The caller sized its buffer from what it was told (or, never told,
  // from the size it opened the camera with); a frame of another size
  // (turned, or not what the camera was asked for) would land cut or
  // sheared there.
  const bool told = toldPreviewWidth_[slot] > 0;
  const int32_t toldWidth = told ? toldPreviewWidth_[slot] : s.width;
  const int32_t toldHeight = told ? toldPreviewHeight_[slot] : s.height;
  if (frame.cols != toldWidth || frame.rows != toldHeight) return err::kWriteFailed;
  if (frame.type() != CV_8UC3 && frame.type() != CV_8UC1 && frame.type() != CV_8UC4) return err::kWriteFailed;
  // One pass: each row goes straight to its place in the bottom-up buffer,
  // widened to BGR on the way when it is not.
  try {
    const size_t rowBytes = static_cast<size_t>(frame.cols) * 3;
    for (int row = 0; row < frame.rows; ++row) {
      unsigned char* target = buffer + rowBytes * static_cast<size_t>(frame.rows - 1 - row);
      if (frame.type() == CV_8UC3) {
        std::memcpy(target, frame.ptr(row), rowBytes);
      } else {
        cv::Mat targetRow(1, frame.cols, CV_8UC3, target);
        cv::cvtColor(frame.row(row), targetRow, frame.type() == CV_8UC1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
      }
    }
  } catch (const cv::Exception&) {
    return err::kWriteFailed;
  }
  if (width) *width = frame.cols;
  if (height) *height = frame.rows;
  return err::kOk;
}

}  // namespace mvcam
