// What the audio and video encoders of an ASF file hold alike: the codec,
// the frame they fill for it and the packet that takes its output.
#pragma once

#include "capture/record/packet_sink.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVFrame;

namespace w32 {
namespace capture {

class EncoderBase {
 public:
  EncoderBase(const EncoderBase&) = delete;
  EncoderBase& operator=(const EncoderBase&) = delete;

  const AVCodecContext* context() const { return codec_; }

 protected:
  EncoderBase() = default;
  ~EncoderBase();

  // Finds the encoder for `id` (`name` for the log) and allocates the
  // context, frame and packet; the caller sets the context up and opens it.
  HRESULT Allocate(AVCodecID id, const char* name, const AVCodec** codec);
  HRESULT Drain(const PacketSink& sink) { return DrainPackets(codec_, packet_, sink); }

  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace capture
}  // namespace w32
