// PCM to planar float: sample formats, channel mapping and rate changes.
#include "capture/record/pcm_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using w32::capture::PcmResampler;

WAVEFORMATEX Format(int rate, int channels, int bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = static_cast<WORD>(bits);
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  return f;
}

TEST(PcmResampler, ReadsOnlyWhatItKnows) {
  EXPECT_TRUE(PcmResampler::CanRead(Format(8000, 1, 8)));
  EXPECT_TRUE(PcmResampler::CanRead(Format(48000, 2, 16)));
  EXPECT_FALSE(PcmResampler::CanRead(Format(48000, 2, 24)));
  EXPECT_FALSE(PcmResampler::CanRead(Format(48000, 6, 16)));
  EXPECT_FALSE(PcmResampler::CanRead(Format(0, 1, 16)));
}

TEST(PcmResampler, SameRateCopiesAndMapsChannels) {
  // 16-bit stereo: full scale negative left, half positive right.
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 4; ++i) {
    int16_t left = -32768, right = 16384;
    pcm.push_back(static_cast<uint8_t>(left & 0xFF));
    pcm.push_back(static_cast<uint8_t>((left >> 8) & 0xFF));
    pcm.push_back(static_cast<uint8_t>(right & 0xFF));
    pcm.push_back(static_cast<uint8_t>((right >> 8) & 0xFF));
  }
  PcmResampler mono(Format(8000, 2, 16), 8000, 1);
  std::vector<std::vector<float>> out;
  mono.Push(pcm.data(), pcm.size(), &out);
  mono.Flush(&out);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 4u);
  EXPECT_FLOAT_EQ(out[0][0], -0.25f);  // the two channels averaged

  // 8-bit mono to stereo: both sides the same, 128 is silence.
  uint8_t eight[] = {128, 255, 0};
  PcmResampler stereo(Format(8000, 1, 8), 8000, 2);
  out.clear();
  stereo.Push(eight, sizeof eight, &out);
  stereo.Flush(&out);
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].size(), 3u);
  EXPECT_FLOAT_EQ(out[0][0], 0.0f);
  EXPECT_FLOAT_EQ(out[1][1], 127.0f / 128.0f);
  EXPECT_FLOAT_EQ(out[0][2], -1.0f);
}

TEST(PcmResampler, ChangesRateAcrossBuffers) {
  // One second of a ramp at 16000 Hz in 10 ms buffers comes out as one
  // second at 44100 Hz, interpolated along the ramp.
  PcmResampler up(Format(16000, 1, 16), 44100, 1);
  std::vector<std::vector<float>> out;
  for (int b = 0; b < 100; ++b) {
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 160; ++i) {
      auto v = static_cast<int16_t>((b * 160 + i) % 1000);
      pcm.push_back(static_cast<uint8_t>(v & 0xFF));
      pcm.push_back(static_cast<uint8_t>(v >> 8));
    }
    up.Push(pcm.data(), pcm.size(), &out);
  }
  up.Flush(&out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(static_cast<double>(out[0].size()), 44100.0, 3.0);
  // Output sample 441 sits at input position 441 * 16000 / 44100 = 160.
  EXPECT_NEAR(out[0][441] * 32768.0f, 160.0f, 0.01f);
  EXPECT_NEAR(out[0][100] * 32768.0f, 100.0f * 16000 / 44100, 0.01f);

  PcmResampler down(Format(48000, 1, 16), 8000, 1);
  out.clear();
  std::vector<uint8_t> silence(48000 * 2, 0);
  down.Push(silence.data(), silence.size(), &out);
  down.Flush(&out);
  EXPECT_NEAR(static_cast<double>(out[0].size()), 8000.0, 2.0);
}

}  // namespace
