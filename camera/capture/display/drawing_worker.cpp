#include "capture/display/drawing_worker.h"

#include "capture/display/display_messages.h"
#include "capture/display/display_send.h"
#include "capture/display/display_thread.h"
#include "capture/display/frame_cut.h"
#include "capture/display/frame_pool.h"
#include "capture/outline/page_outline.h"

#include <w32/sync.h>

#include <memory>

namespace mvcam {

namespace {

bool HoldsPicture(const FrameSlot& slot) {
  return slot.data && slot.width > 0 && slot.height > 0 &&
         static_cast<int64_t>(slot.length) >= static_cast<int64_t>(slot.width) * slot.height * 3;
}

// The display angle as 0, 90, 180 or 270: a negative angle turns the
// other way round, -90 is 270.
int TurnOf(const DisplayCore& core) { return ((core.angle.load() % 360) + 360) % 360; }

cv::Rect Inside(const DisplayCore& core, int width, int height) {
  RECT rect{0, 0, width, height};
  core.ApplyMargins(&rect);
  return cv::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Searches the live outlines of `frame` (reduced by `reduction` from the
// frame it stands for) and draws them on `canvas`, a picture of the same
// size the record then shows. Blue marks outline mode, green outline
// drawing.
// The outlines of `frame` (reduced by `reduction`), in the whole frame's
// pixels: the newest the search beside the drawing has found.
std::vector<cv::RotatedRect> SearchOutlines(const DisplayCore& core, const cv::Mat& frame, int reduction,
                                            DrawingBuffers& buffers) {
  return buffers.outlines.Update(frame, core.severalOutlines.load(), core.outlineAreaFraction.load(),
                                 static_cast<int64_t>(GetTickCount64()), reduction);
}

void MarkOutlines(const DisplayCore& core, const cv::Mat& frame, cv::Mat canvas, int reduction,
                  DrawingBuffers& buffers, DisplayFrame* record) {
  const cv::Scalar colour = core.outlineDrawing.load() ? cv::Scalar(0, 255, 0) : cv::Scalar(255, 0, 0);
  record->outlines = SearchOutlines(core, frame, reduction, buffers);
  DrawReducedOutlines(canvas, record->outlines, reduction, colour);
  record->shownPicture = canvas;
}

// A picture to draw the outlines on, apart from the kept frame: a copy of
// the frame in the worker's own buffer. (Drawing them in the slot's own
// buffer would keep the slot from the conversion worker until the window
// had the picture, and every frame the camera sent meanwhile would be
// dropped.)
cv::Mat OutlineCanvas(const cv::Mat& frame, DrawingBuffers& buffers) {
  if (!buffers.marked.SetData(frame.cols, frame.rows, frame.data)) return cv::Mat();
  return cv::Mat(frame.rows, frame.cols, CV_8UC3, buffers.marked.data());
}

// A frame decoded whole (or a picture of another kind): the window keeps
// the cut and turned frame, and the marks go on a copy.
void SendWholeFrame(DisplayCore& core, DrawingBuffers& buffers, FrameSlot& slot, const cv::Mat& picture) {
  const cv::Rect inside = Inside(core, picture.cols, picture.rows);
  const int turn = TurnOf(core);
  cv::Mat frame = CutAndTurn(picture, inside, turn, &buffers.frames);
  MarkFrameSlotTaken(slot);
  if (frame.empty()) return;
  const bool marking = core.outlineMode.load() || core.outlineDrawing.load();
  // A view that shows nothing gets the outlines without the marks.
  cv::Mat canvas;
  if (marking) canvas = core.viewShowsNothing.load() ? cv::Mat() : OutlineCanvas(frame, buffers);
  DisplayFrame record;
  record.turn = turn;
  record.newestFrame = frame;
  // Nobody writes the frame after this, so the unmarked picture is shown
  // as it is.
  record.shownPicture = frame;
  if (!marking)
    buffers.outlines.Reset();
  else if (!canvas.empty())
    MarkOutlines(core, frame, canvas, 1, buffers, &record);
  else if (core.viewShowsNothing.load())
    record.outlines = SearchOutlines(core, frame, 1, buffers);
  SendToDisplayWindow(core, kDisplayNewFrame, 0, reinterpret_cast<LPARAM>(&record), 0);
}

// A frame decoded reduced: only shown, so it is cut, turned and marked in
// the slot's own buffer when it needs no cut or turn, else in a buffer of
// the pool; the window gets the compressed frame with its cut and turn.
// Margins changed since the frame was decoded may not fall on whole
// reduced pixels: such a frame is decoded whole and goes the usual way.
void SendReducedFrame(DisplayCore& core, DrawingBuffers& buffers, FrameSlot& slot,
                      const DisplayCore::SlotFrame& description) {
  const int r = description.reduction;
  const cv::Rect inside = Inside(core, description.width, description.height);
  const auto whole = [r](int v) { return v % r == 0; };
  if (!(whole(inside.x) && whole(inside.y) && whole(inside.width) && whole(inside.height))) {
    const CompressedFrame& compressed = *description.compressed;
    const cv::Mat picture = buffers.decoder.DecodeWhole(compressed.jpeg.data(), compressed.jpeg.size(),
                                                        compressed.maxPixels);
    if (picture.empty()) return MarkFrameSlotTaken(slot);
    return SendWholeFrame(core, buffers, slot, picture);
  }
  const int turn = TurnOf(core);
  const cv::Mat picture(slot.height, slot.width, CV_8UC3, slot.data.get());
  const cv::Rect reduced(inside.x / r, inside.y / r, inside.width / r, inside.height / r);
  // Shown from the slot's own buffer when it needs no cut or turn and no
  // marks (the slot is then given back after the window had it); marked
  // frames are copied, so that the slot goes back before the send.
  const bool marking = core.outlineMode.load() || core.outlineDrawing.load();
  const bool untouched = turn == 0 && reduced.size() == picture.size() && !marking;
  cv::Mat shown = untouched ? picture : CutAndTurn(picture, reduced, turn, &buffers.frames);
  if (!untouched) MarkFrameSlotTaken(slot);
  if (shown.empty()) return;
  DisplayFrame record;
  record.turn = turn;
  record.shownPicture = shown;
  record.deferred = DeferredFrame{description.compressed, inside, turn};
  record.frameSize = turn == 90 || turn == 270 ? cv::Size(inside.height, inside.width) : inside.size();
  if (marking) {
    // Searched as it is now (a header that holds no reference: the search
    // reduces it at once), before the marks go on it.
    const cv::Mat unmarked(shown.rows, shown.cols, shown.type(), shown.data, shown.step);
    MarkOutlines(core, unmarked, shown, r, buffers, &record);
  } else {
    buffers.outlines.Reset();
  }
  SendToDisplayWindow(core, kDisplayNewFrame, 0, reinterpret_cast<LPARAM>(&record), 0);
  if (untouched) MarkFrameSlotTaken(slot);
}

void DrawMainFrame(DisplayCore& core, DrawingBuffers& buffers) {
  FrameSlot& slot = core.output[0];
  if (!FrameSlotHasNewFrame(slot)) return;
  if (!HoldsPicture(slot)) return MarkFrameSlotTaken(slot);
  const DisplayCore::SlotFrame description = core.slotFrame;
  const int r = description.reduction;
  if (r > 1 && description.compressed && slot.width == (description.width + r - 1) / r &&
      slot.height == (description.height + r - 1) / r)
    return SendReducedFrame(core, buffers, slot, description);
  SendWholeFrame(core, buffers, slot, cv::Mat(slot.height, slot.width, CV_8UC3, slot.data.get()));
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
