#include "capture/display/conversion_worker.h"

#include "capture/display/display_thread.h"
#include "capture/display/output_slot.h"
#include "capture/handoff/yuy2_to_bgr.h"
#include "capture/outline/page_outline.h"
#include "imaging/files/jpeg_frame.h"

#include <w32/capture/media_type.h>
#include <w32/sync.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace mvcam {

namespace {

bool ValidSize(const FrameSlot& slot) {
  return slot.data && slot.width > 0 && slot.height > 0 && slot.length > 0;
}

void ConvertYuy2(const FrameSlot& in, FrameSlot& out) {
  if (!ValidSize(in)) return;
  const size_t bytes = static_cast<size_t>(in.width) * in.height * 3;
  BYTE* pixels = ReserveFrameSlot(out, bytes);
  if (!pixels || !ConvertYuy2ToBgr(in.data.get(), in.length, pixels, in.width, in.height)) return;
  PublishFrameSlot(out, in.width, in.height, MEDIASUBTYPE_RGB24, bytes);
}

// Whether the frame-rate limit lets this MJPG frame be decoded now; when it
// does, the time is recorded.
bool DecodeDue(DisplayCore& core) {
  const int limit = core.frameRateLimit.load();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  if (limit >= 1) {
    const int64_t elapsedMs = (now.QuadPart - core.lastDecodeTime) * 1000 / core.counterFrequency;
    if (elapsedMs < 1000 / limit) return false;
  }
  core.lastDecodeTime = now.QuadPart;
  return true;
}

// A bottom-up DIB turned top-down. Rows of a DIB are padded to 4 bytes; a
// frame that holds only packed rows is read as packed, and one shorter than
// that is dropped rather than read past its end.
void ConvertRgb24(const FrameSlot& in, FrameSlot& out) {
  if (!ValidSize(in)) return;
  const size_t row = static_cast<size_t>(in.width) * 3;
  const size_t padded = (row + 3) & ~static_cast<size_t>(3);
  const size_t length = static_cast<size_t>(in.length);
  size_t stride;
  if (length >= padded * in.height)
    stride = padded;
  else if (length >= row * in.height)
    stride = row;
  else
    return;
  BYTE* pixels = ReserveFrameSlot(out, row * in.height);
  if (!pixels) return;
  const BYTE* source = in.data.get();
  for (int y = 0; y < in.height; ++y)
    std::memcpy(pixels + row * y, source + stride * (in.height - 1 - y), row);
  PublishFrameSlot(out, in.width, in.height, MEDIASUBTYPE_RGB24, row * in.height);
}

// Output slot 0 also says what its frame stands for (DisplayCore::
// SlotFrame); a reduced frame keeps its JPEG data for a whole decode.
void ConvertMjpg(DisplayCore& core, MjpgSlotDecoder& decoder, CompressedFramePool& kept, bool preview,
                 const FrameSlot& in, FrameSlot& out) {
  if (!in.data || in.length <= 0 || !DecodeDue(core)) return;
  // A frame may not declare more pixels than the format it came in.
  const uint64_t maxPixels = JpegPixelLimit(in.width, in.height);
  MjpgSlotDecoder::ReductionChoice choose;
  if (preview) choose = [&core](int width, int height) { return PreviewReduction(core, width, height); };
  MjpgFrameSize size;
  if (!decoder.DecodeInto(in.data.get(), static_cast<size_t>(in.length), out, maxPixels, choose, &size)) return;
  if (size.reduction > 1) {
    std::shared_ptr<CompressedFrame> copy = kept.Take();
    if (!copy) return;
    try {
      copy->jpeg.assign(in.data.get(), in.data.get() + in.length);
    } catch (const std::bad_alloc&) {
      return;
    }
    copy->maxPixels = maxPixels;
    core.slotFrame.compressed = std::move(copy);
  }
  if (preview) {
    core.slotFrame.width = size.width;
    core.slotFrame.height = size.height;
    core.slotFrame.reduction = size.reduction;
  }
  const int r = size.reduction;
  const int width = (size.width + r - 1) / r, height = (size.height + r - 1) / r;
  PublishFrameSlot(out, width, height, MEDIASUBTYPE_RGB24, static_cast<size_t>(width) * height * 3);
}

void Convert(DisplayCore& core, MjpgSlotDecoder& decoder, CompressedFramePool& kept, bool preview,
             const FrameSlot& in, FrameSlot& out) {
  if (IsEqualGUID(in.subtype, MEDIASUBTYPE_YUY2)) {
    ConvertYuy2(in, out);
  } else if (IsEqualGUID(in.subtype, MEDIASUBTYPE_MJPG)) {
    ConvertMjpg(core, decoder, kept, preview, in, out);
  } else if (IsEqualGUID(in.subtype, MEDIASUBTYPE_RGB24)) {
    ConvertRgb24(in, out);
  }
}

bool WholeReducedPixels(int v, int r) { return v % r == 0; }

}  // namespace

int PreviewReduction(const DisplayCore& core, int width, int height) {
  int r = core.viewReduction.load(std::memory_order_relaxed);
  if (r != 2 && r != 4 && r != 8) return 1;
  RECT rect{0, 0, width, height};
  core.ApplyMargins(&rect);
  if (core.outlineMode.load() || core.outlineDrawing.load())
    r = std::min(r, SearchReductionOf(rect.right - rect.left, rect.bottom - rect.top));
  while (r > 1 && !(WholeReducedPixels(width, r) && WholeReducedPixels(height, r) &&
                    WholeReducedPixels(rect.left, r) && WholeReducedPixels(rect.top, r) &&
                    WholeReducedPixels(rect.right, r) && WholeReducedPixels(rect.bottom, r)))
    r /= 2;
  return r;
}

void RunConversionPass(DisplayCore& core, MjpgSlotDecoder& decoder, CompressedFramePool& kept) {
  for (int i = 0; i < 2; ++i) {
    FrameSlot& in = core.input[i];
    FrameSlot& out = core.output[i];
    if (FrameSlotHasNewFrame(out) || !FrameSlotHasNewFrame(in)) continue;
    // The drawing worker is done with the last frame's description.
    if (i == 0) core.slotFrame = DisplayCore::SlotFrame{};
    Convert(core, decoder, kept, i == 0, in, out);
    MarkFrameSlotTaken(in);
    if (i == 0) core.framesReceived.fetch_add(1, std::memory_order_relaxed);
  }
}

DWORD WINAPI ConversionWorkerMain(LPVOID param) {
  MjpgSlotDecoder decoder;
  CompressedFramePool kept;
  return RunDisplayWorker(param, [&](DisplayCore& core) { RunConversionPass(core, decoder, kept); });
}

}  // namespace mvcam
