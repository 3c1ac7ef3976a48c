/*
 * Converts PCM in two stages: Push decodes and mixes input frames into pending_, then interpolates
 * along it, moving position_ on by step_ for each output sample. Both carry over to the next Push,
 * so a buffer boundary leaves no gap. Flush empties what remains and resets the position for a new
 * stream.
 */
#include "capture/record/pcm_resampler.h"

#include <cmath>

namespace w32 {
namespace capture {

bool PcmResampler::CanRead(const WAVEFORMATEX& format) {
  return (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
         (format.nChannels == 1 || format.nChannels == 2) && format.nSamplesPerSec > 0;
}

PcmResampler::PcmResampler(const WAVEFORMATEX& input, int outputRate, int outputChannels)
    : inChannels_(input.nChannels),
      inBits_(input.wBitsPerSample),
      outChannels_(outputChannels),
      step_(static_cast<double>(input.nSamplesPerSec) / outputRate),
      pending_(static_cast<size_t>(outputChannels)) {}

float PcmResampler::Read(const uint8_t* frame, int channel) const {
  // Silence is 128 in 8-bit PCM: 0 becomes -1.0 and 255 about 0.992.
  if (inBits_ == 8) return (static_cast<int>(frame[channel]) - 128) / 128.0f;
  const uint8_t* p = frame + 2 * channel;
  // Little-endian bytes; the cast to int16_t brings back the sign, so 0x00 0x80 gives -32768 and
  // then -1.0.
  auto value = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  return value / 32768.0f;
}

void PcmResampler::Push(const uint8_t* bytes, size_t length, std::vector<std::vector<float>>* out) {
  const size_t frameBytes = static_cast<size_t>(inChannels_ * inBits_ / 8);
  const size_t frames = length / frameBytes;
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* frame = bytes + i * frameBytes;
    float left = Read(frame, 0);
    float right = inChannels_ == 2 ? Read(frame, 1) : left;
    if (outChannels_ == 1) {
      pending_[0].push_back(inChannels_ == 2 ? (left + right) / 2 : left);
    } else {
      pending_[0].push_back(left);
      pending_[1].push_back(right);
    }
  }
  out->resize(static_cast<size_t>(outChannels_));
  const size_t have = pending_[0].size();
  // Interpolation needs the sample at index + 1, so the last one waits. From 48000 to 44100 the
  // step is about 1.088: three pending samples yield outputs at 0 and 1.088, and 2.177 waits; two
  // samples are then dropped and position_ becomes 0.177.
  while (position_ + 1 < static_cast<double>(have)) {
    size_t index = static_cast<size_t>(position_);
    float fraction = static_cast<float>(position_ - static_cast<double>(index));
    for (int c = 0; c < outChannels_; ++c) {
      const std::vector<float>& in = pending_[static_cast<size_t>(c)];
      (*out)[static_cast<size_t>(c)].push_back(in[index] + (in[index + 1] - in[index]) * fraction);
    }
    position_ += step_;
  }
  // Drop what no later output sample reaches back to.
  size_t used = static_cast<size_t>(std::floor(position_));
  // A large step can carry the position past the pending samples; the excess stays in position_
  // and is skipped in the next buffer.
  if (used > have) used = have;
  for (std::vector<float>& channel : pending_) channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(used));
  position_ -= static_cast<double>(used);
}

void PcmResampler::Flush(std::vector<std::vector<float>>* out) {
  out->resize(static_cast<size_t>(outChannels_));
  while (!pending_[0].empty() && position_ < static_cast<double>(pending_[0].size())) {
    size_t index = static_cast<size_t>(position_);
    for (int c = 0; c < outChannels_; ++c)
      (*out)[static_cast<size_t>(c)].push_back(pending_[static_cast<size_t>(c)][index]);
    position_ += step_;
  }
  for (std::vector<float>& channel : pending_) channel.clear();
  position_ = 0;
}

}  // namespace capture
}  // namespace w32
