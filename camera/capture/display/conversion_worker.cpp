#include "capture/display/conversion_worker.h"

#include "capture/display/display_thread.h"
#include "capture/display/output_slot.h"
#include "capture/handoff/yuy2_to_bgr.h"
#include "imaging/files/jpeg_frame.h"

#include <w32/capture/media_type.h>
#include <w32/sync.h>

#include <cstring>
#include <memory>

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

void Convert(DisplayCore& core, MjpgSlotDecoder& decoder, const FrameSlot& in, FrameSlot& out) {
  if (IsEqualGUID(in.subtype, MEDIASUBTYPE_YUY2)) {
    ConvertYuy2(in, out);
  } else if (IsEqualGUID(in.subtype, MEDIASUBTYPE_MJPG)) {
    // A frame may not declare more pixels than the format it came in.
    if (in.data && in.length > 0 && DecodeDue(core))
      decoder.Decode(in.data.get(), static_cast<size_t>(in.length), out, JpegPixelLimit(in.width, in.height));
  } else if (IsEqualGUID(in.subtype, MEDIASUBTYPE_RGB24)) {
    ConvertRgb24(in, out);
  }
}

}  // namespace

void RunConversionPass(DisplayCore& core, MjpgSlotDecoder& decoder) {
  for (int i = 0; i < 2; ++i) {
    FrameSlot& in = core.input[i];
    FrameSlot& out = core.output[i];
    if (FrameSlotHasNewFrame(out) || !FrameSlotHasNewFrame(in)) continue;
    Convert(core, decoder, in, out);
    MarkFrameSlotTaken(in);
    if (i == 0) core.framesReceived.fetch_add(1, std::memory_order_relaxed);
  }
}

DWORD WINAPI ConversionWorkerMain(LPVOID param) {
  MjpgSlotDecoder decoder;
  return RunDisplayWorker(param, [&](DisplayCore& core) { RunConversionPass(core, decoder); });
}

}  // namespace mvcam
