/*
 * Ties frame sources, a preview display and a recorder together for one camera slot. Start sets
 * the source up, builds a fresh display and binds the source to its input slot; Run then lets
 * frames flow. The display is the shared point: sources write into its slots and the recorder
 * holds a plain pointer to it. Recording is therefore stopped and the sources are unbound before a
 * display is replaced or deleted.
 */
#include "capture/holder/device_holder.h"

#include "capture/display/show_video_impl.h"
#include "capture/display/show_video_thread.h"
#include "capture/holder/frame_source_factory.h"
#include "capture/weak_link.h"
#include "capture/windowing/window_calls.h"

#include <w32/com.h>
#include <w32/sync.h>
#include <w32/user.h>

#include <cstring>
#include <utility>

namespace mvcam {

// Bound only when the recorder's component is linked in.
std::unique_ptr<IVideoRecorder> NewVideoRecorder() __attribute__((weak));

namespace {

// The streamer library delivers through window messages of this thread; it
// gets them for a moment after its source stopped.
void PumpMessagesFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpWindowMessages();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    const DWORD spent = GetTickCount() - start;
    if (spent >= milliseconds) return;
    // Sleeps until a message arrives or the remaining time is over, so the loop neither spins nor
    // delays a delivery.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - spent, QS_ALLINPUT);
  }
}

}  // namespace

DeviceHolder::DeviceHolder(int displayMode) : displayMode_(displayMode) {}

DeviceHolder::~DeviceHolder() { Release(); }

CVideoBaseClass* DeviceHolder::EnsureSource() {
  // The kind is read only when a source is made; changing it later has no effect on an existing
  // one.
  if (!source_) source_ = CreateFrameSource(sourceKind_);
  return source_.get();
}

int DeviceHolder::Start(HWND parent, const wchar_t* id1, const wchar_t* id2, BYTE stillPin, int left,
                        int top, int right, int bottom) {
  // The recorder points at the display that is replaced below. It is stopped even if the set-up
  // then fails.
  StopRecording();
  if (!EnsureSource()) return E_FAIL;
  source_->Stop();
  if (subImageSource_) subImageSource_->Stop();
  const HRESULT setup = source_->SetupVideo(id1, id2, nullptr, parent, stillPin, 0);
  // Nothing of the old display, rectangle or parent has been changed yet, so a failure can return
  // with them intact.
  if (setup < 0) {
    source_.reset();
    return setup;
  }
  // Both sources still point into the old display's slots, which go away with it.
  source_->SetFrameSlot(nullptr);
  if (subImageSource_) subImageSource_->SetFrameSlot(nullptr);
  rect_ = RECT{left, top, right, bottom};
  parentWindow_ = parent;
  display_.reset();
  if (displayMode_ != 0)
    display_ = std::make_unique<CShowVideoThread>();
  else
    display_ = std::make_unique<CShowVideoImpl>();
  display_->Create(parent, left, top, right, bottom);
  // The setter only stores the limit, so a new value reaches a display at the next Start.
  display_->SetFrameRateLimit(previewFrameRateLimit_);
  source_->SetFrameSlot(display_->InputSlot(0));
  if (subImageSource_) subImageSource_->SetFrameSlot(display_->InputSlot(1));
  return setup;
}

void DeviceHolder::DeleteSubImageSource() {
  if (!subImageSource_) return;
  subImageSource_->Stop();
  subImageSource_->SetFrameSlot(nullptr);
  subImageSource_.reset();
}

void DeviceHolder::Release() {
  StopRecording();
  if (display_) display_->RemoveSubImageBox();
  DeleteSubImageSource();
  if (source_) {
    source_->Stop();
    source_->SetFrameSlot(nullptr);
    // Runs while the source object still exists but is stopped and has no slot, so late messages
    // are handled before it is deleted.
    if (sourceKind_ == kStreamerSource) PumpMessagesFor(100);
    source_.reset();
  }
  display_.reset();
}

void DeviceHolder::MoveWindow() {
  if (!display_) return;
  ::MoveWindow(display_->GetHWnd(), rect_.left, rect_.top, rect_.right - rect_.left,
               rect_.bottom - rect_.top, TRUE);
}

HRESULT DeviceHolder::StartSubImageSource(const wchar_t* id1, const wchar_t* id2, int left, int top,
                                          int right, int bottom) {
  if (!display_ || !source_) return E_FAIL;
  display_->RemoveSubImageBox();
  DeleteSubImageSource();
  std::unique_ptr<CVideoBaseClass> second = CreateFrameSource(sourceKind_);
  if (!second) return E_FAIL;
  // Each axis is sorted on its own, so (150, 0, 0, 110) becomes (0, 0, 150, 110) and the size
  // asked for below is positive.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  second->SetResolution(right - left, bottom - top);
  const HRESULT setup = second->SetupVideo(id1, id2, nullptr, nullptr, 0, 0);
  if (setup < 0) return E_FAIL;
  // State 2 is running. A main source that is not running yet starts this one later, in Run. Until
  // the move below the new source is a local, so each failing return destroys it before a box is
  // added.
  if (source_->GetState() == 2 && !second->Run()) return E_FAIL;
  display_->AddSubImageBox(RECT{left, top, right, bottom});
  subImageSource_ = std::move(second);
  subImageSource_->SetFrameSlot(display_->InputSlot(1));
  return setup;
}

void DeviceHolder::StopSubImageSource() {
  if (display_) display_->RemoveSubImageBox();
  DeleteSubImageSource();
}

void DeviceHolder::SetAngle(int degrees) {
  if (degrees % 90 != 0) return;
  // The remainder keeps the sign of the dividend: 450 gives 90 and -450 gives -90.
  rotation_ = degrees % 360;
  if (display_) display_->SetAngle(rotation_);
  if (source_) source_->SetStillRotation(rotation_);
}

cv::Mat DeviceHolder::GetDisplayFrame() { return display_ ? display_->GetFrame() : cv::Mat(); }

cv::Mat DeviceHolder::ShareDisplayFrame() { return display_ ? display_->ShareFrame() : cv::Mat(); }

cv::Size DeviceHolder::GetDisplayFrameSize() { return display_ ? display_->FrameSize() : cv::Size(); }

cv::Mat DeviceHolder::GetComposedFrame() {
  if (!display_) return cv::Mat();
  w32::Image image;
  display_->ComposeFrame(image);
  // The row copy below assumes three bytes a pixel.
  if (image.IsNull() || image.GetBPP() != 24) return cv::Mat();
  cv::Mat frame(image.GetHeight(), image.GetWidth(), CV_8UC3);
  // GetBits is the top row; the pitch is negative for a bottom-up bitmap.
  const BYTE* row = static_cast<const BYTE*>(image.GetBits());
  const size_t bytes = static_cast<size_t>(frame.cols) * 3;
  // Rows are copied one at a time because bitmap rows are padded to four bytes: 50 pixels take 150
  // bytes but a pitch of 152.
  for (int y = 0; y < frame.rows; ++y, row += image.GetPitch()) std::memcpy(frame.ptr(y), row, bytes);
  return frame;
}

cv::Mat DeviceHolder::GetSourceFrame() { return source_ ? source_->GrabStillFrame() : cv::Mat(); }

bool DeviceHolder::GetCropRect(RECT* rect) {
  if (rect) *rect = RECT{};
  if (!display_) return false;
  return display_->GetCropBox(rect);
}

bool DeviceHolder::SetCropRect(int left, int top, int right, int bottom, int flag) {
  if (!display_) return false;
  return display_->SetCropBox(left, top, right, bottom, static_cast<BYTE>(flag));
}

void DeviceHolder::GetResolution(int* width, int* height) {
  if (EnsureSource()) {
    source_->GetResolution(width, height);
    return;
  }
  if (width) *width = 0;
  if (height) *height = 0;
}

bool DeviceHolder::Run() {
  if (!source_) return false;
  // A failing second source costs only the sub-image; the result is the main source's alone.
  if (subImageSource_ && !subImageSource_->Run()) StopSubImageSource();
  return source_->Run();
}

void DeviceHolder::DeleteRecorder() {
  if (recorderCom_) CoUninitialize();  // the one initialisation made for this recorder
  recorderCom_ = false;
  recorder_.reset();
}

HRESULT DeviceHolder::StartRecording(const wchar_t* path, int width, int height, int frameRate) {
  if (!display_) return E_POINTER;
  if (recorder_) {
    if (recorder_->IsBuilt()) recorder_->Stop();
    DeleteRecorder();
  }
  // Checked before COM is initialised, so this return has nothing to undo.
  if (!Linked(&NewVideoRecorder)) return E_NOTIMPL;
  // A thread of the multithreaded apartment refuses it: nothing to undo then.
  recorderCom_ = SUCCEEDED(CoInitialize(nullptr));
  recorder_ = NewVideoRecorder();
  if (!recorder_) {
    if (recorderCom_) CoUninitialize();
    recorderCom_ = false;
    return E_OUTOFMEMORY;
  }
  display_->SetRecording(true);
  // The recorder gets a plain pointer, which is why Start and Release stop recording before they
  // touch the display.
  return recorder_->Start(display_.get(), path, width, height, frameRate);
}

HRESULT DeviceHolder::StopRecording() {
  if (!recorder_) return E_POINTER;
  if (display_) display_->SetRecording(false);
  // This first result is the one returned; the second stop runs only if the recorder still reports
  // itself built.
  const HRESULT result = recorder_->Stop();
  if (recorder_->IsBuilt()) recorder_->Stop();
  DeleteRecorder();
  return result;
}

}  // namespace mvcam
