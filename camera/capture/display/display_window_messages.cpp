#include "capture/display/display_window_messages.h"

#include "capture/display/display_messages.h"
#include "capture/display/frame_cut.h"
#include "capture/display/frame_picture.h"
#include "capture/handoff/bgr24_data.h"
#include "imaging/canvas/object_container.h"

#include <opencv2/core.hpp>

namespace mvcam {

namespace {

LRESULT AddObject(CObjectContainer* canvas, WPARAM which, LPARAM record) {
  if (!canvas) return 1;
  switch (which) {
    case kDisplayObjectCropBox:
      if (!record) {
        canvas->NewCropRectangle();
        return 0;
      }
      return canvas->SetCropRectangle(*reinterpret_cast<const CropRectRecord*>(record)) ? 0 : 1;
    case kDisplayObjectSubImageBox: {
      if (!record) return 1;
      const RECT& r = *reinterpret_cast<const RECT*>(record);
      return canvas->AddSubImageBox(r.left, r.top, r.right, r.bottom) ? 0 : 1;
    }
    case kDisplayObjectWaterMark:
      if (!record) return 1;
      return canvas->SetWaterMark(*reinterpret_cast<const WaterMarkInfo*>(record)) ? 0 : 1;
    default:
      return 1;
  }
}

void RemoveObject(CObjectContainer* canvas, WPARAM which) {
  if (!canvas) return;
  if (which == kDisplayObjectCropBox)
    canvas->RemoveCropRectangle();
  else if (which == kDisplayObjectSubImageBox)
    canvas->RemoveSubImageBox();
  else if (which == kDisplayObjectWaterMark)
    canvas->RemoveWaterMark();
}

// An angle as 0, 90, 180 or 270 degrees.
int Quarter(int degrees) { return ((degrees % 360) + 360) % 360; }

// The kept frame follows the display angle: a capture taken right after a
// turn takes the frame turned, not the one turned before.
void TurnKeptFrame(DisplayCore& core, int from, int to) {
  const int by = Quarter(to - from);
  if (by == 0) return;
  if (!core.newestFrame.empty()) {
    const cv::Mat& frame = core.newestFrame;
    core.newestFrame = CutAndTurn(frame, cv::Rect(0, 0, frame.cols, frame.rows), by, nullptr);
  }
  if (core.deferredFrame.compressed) core.deferredFrame.turn = Quarter(to);
  // The page outlines found on it lie the old way: the next frame brings
  // its own.
  core.outlines.clear();
}

// A frame shown from a reduced decode is decoded whole the first time it
// is read; until the next frame comes it is read as that.
void DecodeDeferredNewestFrame(DisplayCore& core) {
  if (!core.deferredFrame.compressed) return;
  core.newestFrame = DecodeDeferredFrame(core.deferredFrame);
  core.deferredFrame = DeferredFrame{};
}

LRESULT ReadFrames(DisplayCore& core, CObjectContainer* canvas, WPARAM what, LPARAM out) {
  // The size too: a deferred frame that does not decode whole leaves no
  // newest frame, and the size says so as a copy would.
  if (what != kDisplayReadSubFrame) DecodeDeferredNewestFrame(core);
  switch (what) {
    case kDisplayReadFrame:
      if (out) *reinterpret_cast<cv::Mat*>(out) = core.newestFrame.clone();
      return 0;
    case kDisplayReadSharedFrame:
      // Kept frames are never written again (the drawing worker's pool
      // reuses a buffer only once nobody else holds it), so the reader may
      // keep this one as long as it likes.
      if (out) *reinterpret_cast<cv::Mat*>(out) = core.newestFrame;
      return 0;
    case kDisplayReadFrameSize:
      if (out) *reinterpret_cast<cv::Size*>(out) = core.newestFrame.empty() ? cv::Size() : core.newestFrame.size();
      return 0;
    case kDisplayReadSubFrame:
      if (out) *reinterpret_cast<cv::Mat*>(out) = core.newestSubFrame.clone();
      return 0;
    case kDisplayReadCutImages:
      return AppendCutImages(core, canvas, reinterpret_cast<std::vector<cv::Mat>*>(out));
    case kDisplayReadComposed:
      return ComposeNewestFrame(core, canvas, reinterpret_cast<w32::Image*>(out));
    default:
      return 1;
  }
}

// Keeps the frame and the outlines, shows the marked picture and lets the
// sub-image box follow the first outline.
void KeepNewFrame(DisplayCore& core, CObjectContainer* canvas, const DisplayFrame* frame) {
  if (!frame) return;
  core.newestFrame = frame->newestFrame;
  core.deferredFrame = frame->deferred;
  core.outlines = frame->outlines;
  // Turned by the drawing worker before the angle last changed.
  TurnKeptFrame(core, frame->turn, core.angle.load());
  if (!canvas) {
    core.viewReduction.store(1);
    core.viewShowsNothing.store(true);
    core.framesShown.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (frame->deferred.compressed)
    canvas->SetImage(frame->shownPicture, frame->frameSize.width, frame->frameSize.height);
  else
    canvas->SetImage(frame->shownPicture);
  // The next frames come as reduced as this view allows.
  core.viewReduction.store(canvas->ReductionAllowed());
  core.viewShowsNothing.store(IsRectEmpty(&canvas->ClientRect()) != FALSE);
  core.framesShown.fetch_add(1);
  if (CSubImageBox* box = canvas->SubImageBox()) {
    if (core.outlineMode.load() && !core.outlines.empty())
      box->SetStraighten(true, core.outlines.front().angle * CV_PI / 180);
    else
      box->SetStraighten(false, 0);
  }
}

void KeepSubImageFrame(DisplayCore& core, CObjectContainer* canvas, const CBGR24Data* frame) {
  if (!frame || !frame->data()) return;
  if (canvas) canvas->SetSubImage(frame->data(), frame->width(), frame->height());
  core.newestSubFrame = frame->ToImage();
}

// Turns the canvas's objects from the stored angle to the new one.
void TurnTo(DisplayCore& core, CObjectContainer* canvas, int angle) {
  TurnKeptFrame(core, core.angle.load(), angle);
  if (canvas) {
    const int d = core.angle.load() - angle;
    if (d == 90 || d == -270)
      canvas->Rotate270();
    else if (d == -90 || d == 270)
      canvas->Rotate90();
    else if (d == 180 || d == -180)
      canvas->Rotate180();
  }
  core.angle.store(angle);
}

LRESULT SetView(DisplayCore& core, CObjectContainer* canvas, WPARAM what, LPARAM value) {
  switch (what) {
    case kDisplayViewMargins:
      if (value) {
        const DisplayMargins& m = *reinterpret_cast<const DisplayMargins*>(value);
        core.margins[0].store(m.left);
        core.margins[1].store(m.top);
        core.margins[2].store(m.right);
        core.margins[3].store(m.bottom);
      }
      break;
    case kDisplayViewAngle:
      TurnTo(core, canvas, static_cast<int>(value));
      break;
    case kDisplayViewZoom:
      if (canvas) {
        if (value == 0)
          canvas->ZoomIn();
        else
          canvas->ZoomOut();
      }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

std::optional<LRESULT> HandleDisplayMessage(DisplayCore& core, CObjectContainer* canvas,
                                            UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kDisplaySubImageFrame:
      KeepSubImageFrame(core, canvas, reinterpret_cast<const CBGR24Data*>(lParam));
      return 0;
    case kDisplayAddObject:
      return AddObject(canvas, wParam, lParam);
    case kDisplayRemoveObject:
      RemoveObject(canvas, wParam);
      return std::nullopt;
    case kDisplayReadFrames:
      return ReadFrames(core, canvas, wParam, lParam);
    case kDisplayNewFrame:
      KeepNewFrame(core, canvas, reinterpret_cast<const DisplayFrame*>(lParam));
      return 0;
    case kDisplaySetView:
      return SetView(core, canvas, wParam, lParam);
    case kDisplayGetObject:
      return canvas && canvas->GetObjectInfo(static_cast<int>(wParam), reinterpret_cast<void*>(lParam)) ? 0 : 1;
    case kDisplayClearOutlines:
      core.outlines.clear();
      return 0;
    case kDisplayOverlay:
      if (!canvas || !wParam) return 1;
      canvas->SetOverlayImage(static_cast<DWORD>(lParam), *reinterpret_cast<const cv::Mat*>(wParam));
      return 0;
    case kDisplayWheelZoom:
      if (canvas) canvas->EnableZoom(lParam != 0);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace mvcam
