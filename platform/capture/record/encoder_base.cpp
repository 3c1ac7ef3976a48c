/*
 * Owns the FFmpeg context, frame and packet of a derived encoder and frees them together. Allocate
 * has to succeed before Drain is called, since Drain receives into the one packet again and again.
 */
#include "capture/record/encoder_base.h"

#include "capture/debug.h"
#include "capture/record/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace w32 {
namespace capture {

EncoderBase::~EncoderBase() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
}

// A failure part way leaves what was already allocated in the members for the destructor, whose
// FFmpeg free functions accept null.
HRESULT EncoderBase::Allocate(AVCodecID id, const char* name, const AVCodec** codec) {
  *codec = avcodec_find_encoder(id);
  if (!*codec) {
    ERR("no %s encoder", name);
    return E_FAIL;
  }
  codec_ = avcodec_alloc_context3(*codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!codec_ || !frame_ || !packet_) return E_OUTOFMEMORY;
  return S_OK;
}

HRESULT EncoderBase::Drain(const PacketSink& sink) {
  HRESULT result = S_OK;
  for (;;) {
    int error = avcodec_receive_packet(codec_, packet_);
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) break;
    if (error < 0) return HresultFromAverror(error);
    HRESULT hr = sink(packet_);
    av_packet_unref(packet_);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

}  // namespace capture
}  // namespace w32
