// The audio stream of an ASF file: PCM of the input converted to the
// stream's rate and channels and encoded as Windows Media Audio 2.
#pragma once

#include "capture/record/encoder_base.h"
#include "capture/record/pcm_resampler.h"

#include <w32/capture/media_type.h>

#include <memory>
#include <vector>

namespace w32 {
namespace capture {

class AudioEncoder : public EncoderBase {
 public:
  struct Settings {
    int rate = 44100;
    int channels = 2;
    int bitrate = 64000;
  };

  HRESULT Open(const Settings& settings, const WAVEFORMATEX& input);

  // PCM in the input's format. The first buffer places the stream at
  // `streamTime` (100 ns units since the recording started); later ones
  // follow on without gaps.
  HRESULT Encode(const BYTE* pcm, size_t length, REFERENCE_TIME streamTime,
                 const PacketSink& sink);
  HRESULT Flush(const PacketSink& sink);

 private:
  HRESULT EncodeFrames(bool last, const PacketSink& sink);

  std::unique_ptr<PcmResampler> resampler_;
  std::vector<std::vector<float>> pending_;  // per channel, not yet encoded
  long long nextPts_ = -1;                   // in samples of the output rate
};

}  // namespace capture
}  // namespace w32
