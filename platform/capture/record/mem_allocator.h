// The memory allocator of the push-source pins: a fixed set of buffers of
// one size, handed out as samples that come back with their last Release.
#pragma once

#include "capture/media_sample.h"

#include <w32/capture/source_filter.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace w32 {
namespace capture {

class MemAllocator;

// A sample over one of the allocator's buffers. Its count is its own; at
// zero it goes back to the allocator instead of being deleted.
class AllocatorSample : public MediaSample {
 public:
  AllocatorSample(MemAllocator* owner, BYTE* data, LONG size);

  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // Clears times and flags for the next use.
  void Reset(REFERENCE_TIME* start, REFERENCE_TIME* end);

 private:
  MemAllocator* const owner_;
  std::atomic<ULONG> refs_{0};
};

class MemAllocator : public ComObject<IMemAllocator> {
 public:
  MemAllocator() = default;
  ~MemAllocator() override;

  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  STDMETHODIMP Commit() override;
  STDMETHODIMP Decommit() override;
  STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                         DWORD flags) override;
  STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

  // A sample's count reached zero.
  void Return(AllocatorSample* sample);

 private:
  std::mutex lock_;
  std::condition_variable returned_;
  ALLOCATOR_PROPERTIES properties_{0, 0, 1, 0};
  bool committed_ = false;
  std::vector<std::unique_ptr<BYTE[]>> buffers_;
  std::vector<std::unique_ptr<AllocatorSample>> samples_;
  std::vector<AllocatorSample*> free_;
};

}  // namespace capture
}  // namespace w32
