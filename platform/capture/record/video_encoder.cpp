/*
 * Turns raw pictures into WMV2 packets: Open fixes the output size, time base and bit rate, and
 * Encode scales a picture into one reused YUV frame, numbers it by its time slot and sends it to
 * the codec. Both Encode and Flush pass the caller's sink to Drain after sending. Open must
 * succeed before Encode, and Flush comes last because it puts the codec into its draining state.
 * The scaler is made on demand from the input format, so the input layout may change between
 * pictures while the output stays the same.
 */
#include "capture/record/video_encoder.h"

#include "capture/debug.h"
#include "capture/record/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace w32 {
namespace capture {

// sws_freeContext accepts null, so an encoder that never got a picture needs no test.
VideoEncoder::~VideoEncoder() { sws_freeContext(scaler_); }

HRESULT VideoEncoder::Open(const Settings& settings) {
  if (codec_) return E_UNEXPECTED;
  if (settings.width <= 0 || settings.height <= 0 || settings.frameTime <= 0) return E_INVALIDARG;
  const AVCodec* codec = nullptr;
  if (HRESULT hr = Allocate(AV_CODEC_ID_WMV2, "WMV2", &codec); FAILED(hr)) return hr;
  // Rounds up to even, as 4:2:0 halves the colour planes both ways: 321 becomes 322 and 320 stays.
  codec_->width = (settings.width + 1) & ~1;
  codec_->height = (settings.height + 1) & ~1;
  codec_->pix_fmt = AV_PIX_FMT_YUV420P;
  AVRational frameTime{static_cast<int>(settings.frameTime), static_cast<int>(UNITS)};
  // AVRational holds ints, so frames longer than INT32_MAX units (about 214 seconds) are counted
  // in units 1000 times coarser: 3000000000 becomes 3000000 / 10000, which is 300 seconds.
  if (settings.frameTime > INT32_MAX) frameTime = AVRational{static_cast<int>(settings.frameTime / 1000), static_cast<int>(UNITS / 1000)};
  // One tick of the time base is one frame, which lets Encode use the slot number as pts. 400000 /
  // 10000000 reduces to 1/25.
  av_reduce(&codec_->time_base.num, &codec_->time_base.den, frameTime.num, frameTime.den, INT32_MAX);
  codec_->framerate = AVRational{codec_->time_base.den, codec_->time_base.num};
  codec_->bit_rate = settings.bitrate > 0 ? settings.bitrate : 300000;
  codec_->gop_size = 20;
  // Without B-frames packets leave in the order of the pictures.
  codec_->max_b_frames = 0;
  // The muxer writes the codec's setup into the file header.
  codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int error = avcodec_open2(codec_, codec, nullptr);
  if (error < 0) {
    ERR("WMV2 encoder %dx%d: %s", codec_->width, codec_->height, AverrorText(error).c_str());
    return HresultFromAverror(error);
  }
  frame_->format = codec_->pix_fmt;
  frame_->width = codec_->width;
  frame_->height = codec_->height;
  error = av_frame_get_buffer(frame_, 0);
  if (error < 0) return HresultFromAverror(error);
  frameTime_ = settings.frameTime;
  return S_OK;
}

HRESULT VideoEncoder::Encode(const BYTE* data, size_t length, const VideoInputFormat& input,
                             REFERENCE_TIME start, const PacketSink& sink) {
  if (!codec_) return E_UNEXPECTED;
  if (!data || start < 0) return S_FALSE;
  if (length < input.imageBytes) {
    WARN("video sample of %zu bytes for a %zu-byte picture", length, input.imageBytes);
    return S_FALSE;
  }
  // Rounds down to the slot: with a frame time of 1000000, a start of 2500000 falls in slot 2. A
  // later picture in slot 2 or before is dropped, which keeps pts strictly rising; skipped slots
  // are allowed.
  long long index = start / frameTime_;
  if (index <= lastIndex_) return S_FALSE;

  // Reuses the context while sizes and formats match and replaces it otherwise, so the result must
  // be stored back.
  scaler_ = sws_getCachedContext(scaler_, input.width, input.height,
                                 static_cast<AVPixelFormat>(input.pixelFormat), codec_->width,
                                 codec_->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
  if (!scaler_) return E_FAIL;
  // The codec may still hold a reference to the last picture's planes; this gives the frame its
  // own buffers before they are overwritten.
  int error = av_frame_make_writable(frame_);
  if (error < 0) return HresultFromAverror(error);

  const uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
  int strides[4] = {input.stride, 0, 0, 0};
  if (input.bottomUp) {
    // Bottom-up rows: start at the last stored row, which is the top one.
    planes[0] = data + static_cast<size_t>(input.stride) * static_cast<size_t>(input.height - 1);
    strides[0] = -input.stride;
  }
  // For 8-bit pictures the scaler expects the colour table as the second plane.
  if (!input.palette.empty()) planes[1] = reinterpret_cast<const uint8_t*>(input.palette.data());
  sws_scale(scaler_, planes, strides, 0, input.height, frame_->data, frame_->linesize);

  frame_->pts = index;
  // Set before sending, so a slot whose send fails counts as used.
  lastIndex_ = index;
  error = avcodec_send_frame(codec_, frame_);
  if (error < 0) return HresultFromAverror(error);
  return Drain(sink);
}

HRESULT VideoEncoder::Flush(const PacketSink& sink) {
  if (!codec_) return S_OK;
  int error = avcodec_send_frame(codec_, nullptr);
  // A repeated Flush gets AVERROR_EOF here, which is not treated as a failure.
  if (error < 0 && error != AVERROR_EOF) return HresultFromAverror(error);
  return Drain(sink);
}

}  // namespace capture
}  // namespace w32
