// The audio stream of an ASF file: PCM of the input converted to the
// stream's rate and channels and encoded as Windows Media Audio 2.
#pragma once

#include "capture/record/pcm_resampler.h"
#include "capture/record/video_encoder.h"

#include <memory>
#include <vector>

namespace w32 {
namespace capture {

class AudioEncoder {
 public:
  struct Settings {
    int rate = 44100;
    int channels = 2;
    int bitrate = 64000;
  };

  AudioEncoder() = default;
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  HRESULT Open(const Settings& settings, const WAVEFORMATEX& input);
  const AVCodecContext* context() const { return codec_; }

  // PCM in the input's format. The first buffer places the stream at
  // `streamTime` (100 ns units since the recording started); later ones
  // follow on without gaps.
  HRESULT Encode(const BYTE* pcm, size_t length, REFERENCE_TIME streamTime,
                 const PacketSink& sink);
  HRESULT Flush(const PacketSink& sink);

 private:
  HRESULT EncodeFrames(bool last, const PacketSink& sink);

  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::unique_ptr<PcmResampler> resampler_;
  std::vector<std::vector<float>> pending_;  // per channel, not yet encoded
  long long nextPts_ = -1;                   // in samples of the output rate
};

}  // namespace capture
}  // namespace w32
