// An input pin of the ASF writer, for one stream of its profile.
#pragma once

#include "capture/input_pin.h"

#include <atomic>

namespace w32 {
namespace capture {

class AsfWriterFilter;

class AsfWriterInput : public InputPin {
 public:
  // `stream`: the stream's index in the writer's profile.
  AsfWriterInput(AsfWriterFilter* owner, std::wstring name, size_t stream, bool audio);

  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  size_t stream() const { return stream_; }
  bool audio() const { return audio_; }
  bool flushing() const { return flushing_.load(std::memory_order_acquire); }
  bool ended() const { return ended_.load(std::memory_order_acquire); }
  void ResetEnd() { ended_.store(false, std::memory_order_release); }

 protected:
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
  HRESULT OnReceive(IMediaSample* sample) override;

 private:
  AsfWriterFilter* const owner_;
  const size_t stream_;
  const bool audio_;
  std::atomic<bool> flushing_{false};
  std::atomic<bool> ended_{false};
};

}  // namespace capture
}  // namespace w32
