// PendingFrame: one encoded frame handed from the thread that fetches
// frames to the thread that decodes them, without a lock. Only the
// fetching thread fills it, and only while it is empty (a frame that comes
// while one still waits is dropped, never queued); only the decoding thread
// empties it. The size is the hand-off flag: the filler writes the data
// before the size, the taker frees the data before it clears the size.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace mvcam {
namespace streamer {

class PendingFrame {
 public:
  PendingFrame() = default;
  PendingFrame(const PendingFrame&) = delete;
  PendingFrame& operator=(const PendingFrame&) = delete;

  // Copies the frame in; false (the frame dropped) while one still waits
  // or for an empty frame.
  bool Offer(const uint8_t* data, size_t size);
  // Hands the waiting frame to `use`, then empties the slot; false when
  // none waits.
  bool Take(const std::function<void(const uint8_t* data, size_t size)>& use);
  bool empty() const { return size_.load(std::memory_order_acquire) == 0; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  std::atomic<size_t> size_{0};
};

}  // namespace streamer
}  // namespace mvcam
