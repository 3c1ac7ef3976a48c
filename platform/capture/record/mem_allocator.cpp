/*
 * Lends out a fixed pool of equally sized sample buffers and makes callers wait while all are out.
 * SetProperties sets count and size, Commit opens the pool, GetBuffer takes a sample from the free
 * list, and the sample's last Release puts it back through Return. One mutex guards the free list,
 * the properties and the committed flag, and the condition variable wakes waiters after a return
 * or a decommit.
 */
#include "capture/record/mem_allocator.h"

namespace w32 {
namespace capture {

AllocatorSample::AllocatorSample(MemAllocator* owner, BYTE* data, LONG size)
    : MediaSample(data, size, size, 0, 0), owner_(owner) {}

STDMETHODIMP_(ULONG) AllocatorSample::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) AllocatorSample::Release() {
  // The count is kept in a local because Return may hand the sample to another thread or, with the
  // allocator's last reference, destroy it.
  ULONG left = --refs_;
  if (left == 0) owner_->Return(this);
  return left;
}

void AllocatorSample::Reset(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  SetTime(start, end);
  SetSyncPoint(FALSE);
  SetPreroll(FALSE);
  SetDiscontinuity(FALSE);
  SetMediaType(nullptr);
  SetActualDataLength(GetSize());
}

MemAllocator::~MemAllocator() = default;

STDMETHODIMP MemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                         ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  std::lock_guard<std::mutex> lock(lock_);
  if (committed_) return VFW_E_ALREADY_COMMITTED;
  // A free list shorter than the pool means that samples are still out.
  if (free_.size() != samples_.size()) return VFW_E_BUFFERS_OUTSTANDING;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0)
    return E_INVALIDARG;
  properties_.cBuffers = request->cBuffers > 0 ? request->cBuffers : 1;
  properties_.cbBuffer = request->cbBuffer;
  properties_.cbAlign = request->cbAlign > 0 ? request->cbAlign : 1;
  properties_.cbPrefix = request->cbPrefix;
  *actual = properties_;
  return S_OK;
}

STDMETHODIMP MemAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  std::lock_guard<std::mutex> lock(lock_);
  *properties = properties_;
  return S_OK;
}

STDMETHODIMP MemAllocator::Commit() {
  std::lock_guard<std::mutex> lock(lock_);
  if (committed_) return S_OK;
  if (properties_.cbBuffer <= 0) return VFW_E_SIZENOTSET;
  if (samples_.empty() || samples_.size() != static_cast<size_t>(properties_.cBuffers) ||
      free_.size() != samples_.size()) {
    buffers_.clear();
    samples_.clear();
    free_.clear();
    for (LONG i = 0; i < properties_.cBuffers; ++i) {
      // The nothrow form gives null for the check below, and the trailing parentheses zero the
      // buffer.
      std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[properties_.cbBuffer]());
      if (!buffer) {
        buffers_.clear();
        samples_.clear();
        free_.clear();
        return E_OUTOFMEMORY;
      }
      samples_.push_back(std::make_unique<AllocatorSample>(this, buffer.get(), properties_.cbBuffer));
      free_.push_back(samples_.back().get());
      buffers_.push_back(std::move(buffer));
    }
  }
  committed_ = true;
  return S_OK;
}

STDMETHODIMP MemAllocator::Decommit() {
  std::lock_guard<std::mutex> lock(lock_);
  // Buffers stay allocated; waiters in GetBuffer wake, find the flag cleared and return
  // VFW_E_NOT_COMMITTED.
  committed_ = false;
  returned_.notify_all();
  return S_OK;
}

STDMETHODIMP MemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                     REFERENCE_TIME* end, DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  std::unique_lock<std::mutex> lock(lock_);
  // Conditions are tested again after each wake, since another caller may have taken the returned
  // sample. The committed test comes first, so a decommit wins over a free buffer.
  for (;;) {
    if (!committed_) return VFW_E_NOT_COMMITTED;
    if (!free_.empty()) break;
    if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
    returned_.wait(lock);
  }
  AllocatorSample* taken = free_.back();
  free_.pop_back();
  // The allocator lives while its samples are out.
  AddRef();
  taken->Reset(start, end);
  taken->AddRef();
  *sample = taken;
  return S_OK;
}

STDMETHODIMP MemAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  return S_OK;
}

void MemAllocator::Return(AllocatorSample* sample) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    free_.push_back(sample);
    returned_.notify_all();
  }
  // Drops the reference GetBuffer took. It has to happen outside the block above, because it may
  // destroy the allocator together with the mutex.
  Release();
}

}  // namespace capture
}  // namespace w32
