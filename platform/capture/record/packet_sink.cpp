/*
 * Pulls packets from an FFmpeg encoder into a callback until the codec wants more input or has
 * ended.
 */
#include "capture/record/packet_sink.h"

#include "capture/record/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace w32 {
namespace capture {

HRESULT DrainPackets(AVCodecContext* codec, AVPacket* packet, const PacketSink& sink) {
  HRESULT result = S_OK;
  for (;;) {
    int error = avcodec_receive_packet(codec, packet);
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) break;
    if (error < 0) return HresultFromAverror(error);
    HRESULT hr = sink(packet);
    // The packet is reused, so a sink that keeps its data needs a reference of its own.
    av_packet_unref(packet);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

}  // namespace capture
}  // namespace w32
