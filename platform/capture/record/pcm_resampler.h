// Turns PCM buffers (8-bit unsigned or 16-bit signed, 1 or 2 channels, any
// rate) into planar float samples of another rate and channel count, by
// linear interpolation. Keeps its position between buffers.
#pragma once

#include <w32/capture/media_type.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace w32 {
namespace capture {

class PcmResampler {
 public:
  // False for a format it cannot read (other depths, channel counts, rate 0).
  static bool CanRead(const WAVEFORMATEX& format);

  PcmResampler(const WAVEFORMATEX& input, int outputRate, int outputChannels);

  // Appends the samples of `bytes` (whole frames of the input) to `out`,
  // one vector per output channel.
  void Push(const uint8_t* bytes, size_t length, std::vector<std::vector<float>>* out);
  // The last input sample that still waits for its right neighbour.
  void Flush(std::vector<std::vector<float>>* out);

 private:
  float Read(const uint8_t* frame, int channel) const;

  int inChannels_;
  int inBits_;
  int outChannels_;
  double step_;     // input samples per output sample
  double position_ = 0;  // of the next output sample in pending_
  std::vector<std::vector<float>> pending_;  // per output channel
};

}  // namespace capture
}  // namespace w32
