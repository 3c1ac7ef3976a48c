// What the audio and video encoders of an ASF file hold alike: the codec,
// the frame they fill for it and the packet that takes its output.
#pragma once

#include <w32/hresult.h>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <functional>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace w32 {
namespace capture {

// Where an encoder's packets go.
using PacketSink = std::function<HRESULT(AVPacket* packet)>;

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
  // Hands every packet the codec has ready to `sink`. The codec is emptied
  // even when the sink fails; the sink's first failure is the result then.
  HRESULT Drain(const PacketSink& sink);

  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace capture
}  // namespace w32
