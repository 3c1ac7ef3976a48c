/*
 * Generates a sine tone, or silence, as PCM and passes it to the sink every 10 ms. Start launches
 * the one thread, which sleeps on a condition variable between buffers so that Stop can wake and
 * join it without waiting out the interval.
 */
#include "capture/virtual/virtual_microphone.h"

#include <w32/capture/capture_errors.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace w32 {
namespace capture {
namespace virtualcam {

VirtualMicrophone::~VirtualMicrophone() { Stop(PinKind::kCapture); }

HRESULT VirtualMicrophone::GetCaps(PinKind pin, std::vector<StreamCap>* caps) const {
  caps->clear();
  // Other pins get an empty list and success, not an error.
  if (pin != PinKind::kCapture) return S_OK;
  StreamCap cap;
  cap.majortype = MEDIATYPE_Audio;
  cap.subtype = MEDIASUBTYPE_PCM;
  cap.samplesPerSec = static_cast<DWORD>(description_.rate);
  cap.channels = static_cast<WORD>(description_.channels);
  cap.bitsPerSample = static_cast<WORD>(description_.bits);
  // 100,000 units of 100 ns are 10 ms, the length of the buffers Loop sends.
  cap.minInterval = cap.maxInterval = UNITS / 100;
  caps->push_back(cap);
  return S_OK;
}

HRESULT VirtualMicrophone::Start(PinKind pin, const StreamFormat&, StreamSink* sink) {
  if (pin != PinKind::kCapture) return VFW_E_NOT_FOUND;
  if (!sink) return E_POINTER;
  if (thread_.joinable()) return VFW_E_WRONG_STATE;
  // Needs no lock, as the thread that reads it doesn't exist yet.
  stopping_ = false;
  thread_ = std::thread(&VirtualMicrophone::Loop, this, sink);
  return S_OK;
}

HRESULT VirtualMicrophone::Stop(PinKind pin) {
  if (pin != PinKind::kCapture || !thread_.joinable()) return S_FALSE;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  return S_OK;
}

HRESULT VirtualMicrophone::TriggerStill() { return VFW_E_NOT_FOUND; }

void VirtualMicrophone::Loop(StreamSink* sink) {
  // At 48000 Hz this is 480 frames; with two 16-bit channels the buffer takes 1920 bytes.
  const int frames = description_.rate / 100;  // 10 ms
  const int bytesPerSample = description_.bits / 8;
  std::vector<BYTE> buffer(static_cast<size_t>(frames) * description_.channels * bytesPerSample);
  auto next = std::chrono::steady_clock::now();
  const double step = 2 * 3.14159265358979323846 * description_.toneHz / description_.rate;
  for (int64_t n = 0;; ++n) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
    }
    size_t at = 0;
    for (int i = 0; i < frames; ++i) {
      // The phase follows the sample number since the start, so the tone runs on without a click
      // between buffers. The peak is a quarter of full scale, about 8191 in 16 bits.
      double value = description_.toneHz ? 0.25 * std::sin(step * static_cast<double>(n * frames + i)) : 0;
      for (int c = 0; c < description_.channels; ++c) {
        if (bytesPerSample == 2) {
          int16_t sample = static_cast<int16_t>(value * 32767);
          buffer[at++] = static_cast<BYTE>(sample & 0xff);
          buffer[at++] = static_cast<BYTE>((sample >> 8) & 0xff);
        } else {
          // 8-bit PCM is unsigned with silence at 128, so the tone moves between 97 and 159.
          buffer[at++] = static_cast<BYTE>(128 + static_cast<int>(value * 127));
        }
      }
    }
    sink->OnFrame(buffer.data(), buffer.size(), n * UNITS / 100, (n + 1) * UNITS / 100);
    next += std::chrono::milliseconds(10);
  }
}

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
