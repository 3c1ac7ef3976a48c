/*
 * Turns PCM into Windows Media Audio 2 packets. Encode sends the input through the resampler into
 * pending_, EncodeFrames cuts that into frames of the codec's size, and Drain hands the packets to
 * the sink. Open must come first and Flush last, since Flush tells the codec that no more frames
 * follow.
 */
#include "capture/record/audio_encoder.h"

#include "capture/debug.h"
#include "capture/record/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

namespace w32 {
namespace capture {

HRESULT AudioEncoder::Open(const Settings& settings, const WAVEFORMATEX& input) {
  if (codec_) return E_UNEXPECTED;
  if (!PcmResampler::CanRead(input) || settings.rate <= 0 ||
      (settings.channels != 1 && settings.channels != 2))
    return E_INVALIDARG;
  const AVCodec* codec = nullptr;
  if (HRESULT hr = Allocate(AV_CODEC_ID_WMAV2, "WMA 2", &codec); FAILED(hr)) return hr;
  codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  codec_->sample_rate = settings.rate;
  av_channel_layout_default(&codec_->ch_layout, settings.channels);
  codec_->bit_rate = settings.bitrate > 0 ? settings.bitrate : 64000;
  // One tick is one output sample, so at 44100 Hz a pts of 44100 is one second.
  codec_->time_base = AVRational{1, settings.rate};
  // Puts the codec's setup data in extradata, for the file header, rather than in the packets.
  codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int error = avcodec_open2(codec_, codec, nullptr);
  if (error < 0) {
    ERR("WMA 2 encoder %d Hz, %d channels: %s", settings.rate, settings.channels,
        AverrorText(error).c_str());
    return HresultFromAverror(error);
  }
  frame_->format = codec_->sample_fmt;
  // The codec sets its frame size while opening, so the frame can only be sized afterwards.
  frame_->nb_samples = codec_->frame_size;
  frame_->sample_rate = codec_->sample_rate;
  error = av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
  if (error >= 0) error = av_frame_get_buffer(frame_, 0);
  if (error < 0) return HresultFromAverror(error);
  resampler_ = std::make_unique<PcmResampler>(input, settings.rate, settings.channels);
  pending_.assign(static_cast<size_t>(settings.channels), {});
  return S_OK;
}

HRESULT AudioEncoder::Encode(const BYTE* pcm, size_t length, REFERENCE_TIME streamTime,
                             const PacketSink& sink) {
  if (!codec_) return E_UNEXPECTED;
  if (!pcm || length == 0) return S_FALSE;
  // Negative means no buffer has come yet. A first streamTime of 5000000 at 44100 Hz gives 22050;
  // later times are ignored.
  if (nextPts_ < 0)
    nextPts_ = std::max<REFERENCE_TIME>(0, streamTime) * codec_->sample_rate / UNITS;
  resampler_->Push(pcm, length, &pending_);
  return EncodeFrames(false, sink);
}

HRESULT AudioEncoder::Flush(const PacketSink& sink) {
  // If nothing was ever encoded, there is nothing to drain.
  if (!codec_ || nextPts_ < 0) return S_OK;
  resampler_->Flush(&pending_);
  HRESULT hr = EncodeFrames(true, sink);
  // A null frame starts draining. AVERROR_EOF means that had already begun.
  int error = avcodec_send_frame(codec_, nullptr);
  if (error < 0 && error != AVERROR_EOF) return HresultFromAverror(error);
  HRESULT drained = Drain(sink);
  return FAILED(hr) ? hr : drained;
}

// Whole frames of the codec's size; with `last` also the rest, padded with
// silence.
HRESULT AudioEncoder::EncodeFrames(bool last, const PacketSink& sink) {
  const size_t frameSize = static_cast<size_t>(codec_->frame_size);
  HRESULT result = S_OK;
  // Channels fill equally, so the first speaks for all. With a frame size of 2048 and 5000 samples
  // pending, two frames go out and 904 samples stay; with `last`, a third carries them plus 1144
  // zeros.
  while (pending_[0].size() >= frameSize || (last && !pending_[0].empty())) {
    // The encoder may still hold a reference to the buffer of the previous frame.
    int error = av_frame_make_writable(frame_);
    if (error < 0) return HresultFromAverror(error);
    size_t take = std::min(frameSize, pending_[0].size());
    for (size_t c = 0; c < pending_.size(); ++c) {
      float* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
      std::memcpy(plane, pending_[c].data(), take * sizeof(float));
      std::fill(plane + take, plane + frameSize, 0.0f);
      pending_[c].erase(pending_[c].begin(), pending_[c].begin() + static_cast<std::ptrdiff_t>(take));
    }
    frame_->pts = nextPts_;
    // A padded frame also counts in full.
    nextPts_ += static_cast<long long>(frameSize);
    error = avcodec_send_frame(codec_, frame_);
    if (error < 0) return HresultFromAverror(error);
    HRESULT hr = Drain(sink);
    // A Drain failure is remembered, but the loop goes on emptying pending_.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

}  // namespace capture
}  // namespace w32
