/*
 * Copies a frame into a heap buffer and lends it to a callback in the other thread.
 */
#include "capture/streamer/pending_frame.h"

#include <cstring>
#include <new>

namespace mvcam {
namespace streamer {

bool PendingFrame::Offer(const uint8_t* data, size_t size) {
  if (!data || size == 0 || !empty()) return false;
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
  if (!copy) return false;
  std::memcpy(copy.get(), data, size);
  data_ = std::move(copy);
  // The release store pairs with Take's acquire load: a taker that sees this size also sees the
  // pointer and bytes.
  size_.store(size, std::memory_order_release);
  return true;
}

bool PendingFrame::Take(const std::function<void(const uint8_t*, size_t)>& use) {
  size_t size = size_.load(std::memory_order_acquire);
  if (size == 0) return false;
  use(data_.get(), size);
  data_.reset();
  size_.store(0, std::memory_order_release);
  return true;
}

}  // namespace streamer
}  // namespace mvcam
