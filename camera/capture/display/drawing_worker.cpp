#include "capture/display/drawing_worker.h"

#include "capture/display/display_messages.h"
#include "capture/display/display_send.h"
#include "capture/display/display_thread.h"
#include "capture/display/frame_pool.h"
#include "capture/handoff/rotate_image.h"
#include "capture/outline/page_outline.h"


#include <w32/sync.h>

#include <memory>

namespace mvcam {

namespace {

bool HoldsPicture(const FrameSlot& slot) {
  return slot.data && slot.width > 0 && slot.height > 0 &&
         static_cast<int64_t>(slot.length) >= static_cast<int64_t>(slot.width) * slot.height * 3;
}

// The picture inside the margins, turned by the display angle, in a buffer
// of the pool (the window keeps it as the newest frame). `untouched` tells
// whether it is the slot's picture as it stands: no margin cut, no turn.
cv::Mat CropAndTurn(const DisplayCore& core, const FrameSlot& slot, FramePool& pool, bool* untouched) {
  cv::Mat whole(slot.height, slot.width, CV_8UC3, slot.data.get());
  RECT rect{0, 0, slot.width, slot.height};
  core.ApplyMargins(&rect);
  const cv::Rect inside(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // A negative angle turns the other way round: -90 is 270.
  const int turn = ((core.angle.load() % 360) + 360) % 360;
  *untouched = turn == 0 && inside.width == slot.width && inside.height == slot.height;
  if (turn == 0) {
    cv::Mat copy = pool.Take(inside.height, inside.width, CV_8UC3);
    whole(inside).copyTo(copy);
    return copy;
  }
  cv::Mat source = inside.width == slot.width && inside.height == slot.height ? whole
                                                                               : whole(inside).clone();
  const bool quarter = turn == 90 || turn == 270;
  cv::Mat turned = pool.Take(quarter ? source.cols : source.rows, quarter ? source.rows : source.cols, CV_8UC3);
  if (!RotateBgrBuffer(turn, source.cols, source.rows, source.data, turned.data)) return cv::Mat();
  return turned;
}

// Searches the live outlines of `frame` and draws them on `canvas`, a
// picture of the same size the record then shows. Blue marks outline
// mode, green outline drawing.
void MarkOutlines(const DisplayCore& core, const cv::Mat& frame, cv::Mat canvas, DrawingBuffers& buffers,
                  DisplayFrame* record) {
  const cv::Scalar colour = core.outlineDrawing.load() ? cv::Scalar(0, 255, 0) : cv::Scalar(255, 0, 0);
  record->outlines = buffers.outlines.Update(frame, core.severalOutlines.load(),
                                             core.outlineAreaFraction.load(), static_cast<int64_t>(GetTickCount64()));
  DrawOutlines(canvas, record->outlines, colour);
  record->shownPicture = canvas;
}

// A picture to draw the outlines on, apart from the kept frame: the slot's
// own buffer when the frame is that buffer unchanged (the slot is then
// given back only after the send), else a copy of the frame.
cv::Mat OutlineCanvas(const cv::Mat& frame, FrameSlot& slot, bool untouched, DrawingBuffers& buffers,
                      bool* holdSlot) {
  if (untouched) {
    *holdSlot = true;
    return cv::Mat(slot.height, slot.width, CV_8UC3, slot.data.get());
  }
  if (!buffers.marked.SetData(frame.cols, frame.rows, frame.data)) return cv::Mat();
  return cv::Mat(frame.rows, frame.cols, CV_8UC3, buffers.marked.data());
}

void DrawMainFrame(DisplayCore& core, DrawingBuffers& buffers) {
  FrameSlot& slot = core.output[0];
  if (!FrameSlotHasNewFrame(slot)) return;
  bool untouched = false;
  cv::Mat frame = HoldsPicture(slot) ? CropAndTurn(core, slot, buffers.frames, &untouched) : cv::Mat();
  const bool marking = core.outlineMode.load() || core.outlineDrawing.load();
  bool holdSlot = false;
  cv::Mat canvas;
  if (!frame.empty() && marking) canvas = OutlineCanvas(frame, slot, untouched, buffers, &holdSlot);
  if (!holdSlot) MarkFrameSlotTaken(slot);
  if (frame.empty()) return;
  DisplayFrame record;
  record.newestFrame = frame;
  // Nobody writes the frame after this, so the unmarked picture is shown
  // as it is.
  record.shownPicture = frame;
  if (!marking)
    buffers.outlines.Reset();
  else if (!canvas.empty())
    MarkOutlines(core, frame, canvas, buffers, &record);
  SendToDisplayWindow(core, kDisplayNewFrame, 0, reinterpret_cast<LPARAM>(&record), 0);
  if (holdSlot) MarkFrameSlotTaken(slot);
}

void DrawSubImageFrame(DisplayCore& core, DrawingBuffers& buffers) {
  FrameSlot& slot = core.output[1];
  if (!FrameSlotHasNewFrame(slot)) return;
  const bool copied = HoldsPicture(slot) && buffers.subImage.SetData(slot.width, slot.height, slot.data.get());
  MarkFrameSlotTaken(slot);
  if (copied)
    SendToDisplayWindow(core, kDisplaySubImageFrame, 0, reinterpret_cast<LPARAM>(&buffers.subImage), 0);
}

}  // namespace

void RunDrawingPass(DisplayCore& core, DrawingBuffers& buffers) {
  DrawMainFrame(core, buffers);
  DrawSubImageFrame(core, buffers);
}

DWORD WINAPI DrawingWorkerMain(LPVOID param) {
  DrawingBuffers buffers;
  return RunDisplayWorker(param, [&](DisplayCore& core) { RunDrawingPass(core, buffers); });
}

}  // namespace mvcam
