/*
 * Passes samples through while letting the application watch them, by a kept copy of the bytes, a
 * callback, or both. Grab is the centre: it reads the settings, stores the copy, calls the
 * callback and then delivers downstream, in that order. Settings, stored bytes and callback have a
 * lock each, so reading the buffer does not wait for a running callback. In one-shot mode the
 * first sample ends the run with EC_COMPLETE, and later ones are turned away until the shot is
 * armed again.
 */
#include "capture/sample_grabber.h"

#include "capture/debug.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>

#include <cstring>

namespace w32 {
namespace capture {

SampleGrabber::SampleGrabber()
    : BaseFilter<ISampleGrabber>(CLSID_SampleGrabber), input_(this), output_(this) {}

PinBase* SampleGrabber::PinAt(int index) {
  if (index == 0) return &input_;
  if (index == 1) return &output_;
  return nullptr;
}

HRESULT SampleGrabber::GrabberInput::CheckMediaType(const AM_MEDIA_TYPE& type) {
  std::lock_guard<std::mutex> lock(owner_->settingsLock_);
  // With no type asked for, everything is accepted.
  if (owner_->wanted_.empty()) return S_OK;
  return MediaTypeFits(owner_->wanted_.get(), type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP SampleGrabber::GrabberInput::EndOfStream() { return owner_->output_.DeliverEndOfStream(); }

HRESULT SampleGrabber::GrabberOutput::CheckMediaType(const AM_MEDIA_TYPE& type) {
  // The output can only offer what comes in, so the input has to be connected first. Major type
  // and subtype must agree; the format block is not compared.
  if (!owner_->input_.IsConnected()) return VFW_E_NOT_CONNECTED;
  const AM_MEDIA_TYPE& in = owner_->input_.ConnectionType().get();
  return IsEqualGUID(in.majortype, type.majortype) && IsEqualGUID(in.subtype, type.subtype)
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT SampleGrabber::GrabberOutput::GetMediaType(int position, MediaType* type) {
  if (position != 0 || !owner_->input_.IsConnected()) return VFW_S_NO_MORE_ITEMS;
  *type = owner_->input_.ConnectionType();
  return S_OK;
}

HRESULT SampleGrabber::OnPause(FILTER_STATE from) {
  // Arms the one-shot again for a new run. Pausing a running graph does not, so a shot already
  // taken stays taken.
  if (from == State_Stopped) {
    std::lock_guard<std::mutex> lock(settingsLock_);
    shotTaken_ = false;
  }
  return S_OK;
}

HRESULT SampleGrabber::Grab(IMediaSample* sample) {
  bool oneShot, keep;
  {
    std::lock_guard<std::mutex> lock(settingsLock_);
    // S_FALSE rather than an error: the sample is refused because no more are wanted.
    if (oneShot_ && shotTaken_) return S_FALSE;
    oneShot = oneShot_;
    keep = bufferSamples_;
    // Marked under the same lock as the test above, so two samples cannot both count as the shot.
    // The settings are copied out to avoid holding this lock during the callback and delivery.
    if (oneShot) shotTaken_ = true;
  }
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  LONG length = sample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  // Seconds for the callback: a start of 5000000 gives 0.5. A sample without times reports 0.
  double time = SUCCEEDED(sample->GetTime(&start, &stop)) ? static_cast<double>(start) / UNITS : 0;

  if (keep) {
    std::lock_guard<std::mutex> lock(bufferLock_);
    // Replaces the previous bytes, so only the latest sample is kept.
    buffer_.assign(data, data + length);
    buffered_ = true;
  }
  {
    // Held during the call, so SetCallback from another thread waits for a running callback to
    // return. The mutex is recursive so that the callback itself may call SetCallback.
    std::lock_guard<std::recursive_mutex> lock(callbackLock_);
    if (callback_) {
      if (which_ == 0)
        callback_->SampleCB(time, sample);
      else
        callback_->BufferCB(time, data, length);
    }
  }
  // An unconnected output is no error; the grabber can be the end of the chain.
  HRESULT hr = output_.IsConnected() ? output_.Deliver(sample) : S_OK;
  if (oneShot) {
    NotifyEvent(EC_COMPLETE, S_OK, 0);
    // Returned whatever the delivery gave, since the shot is complete.
    return S_FALSE;
  }
  return hr;
}

STDMETHODIMP SampleGrabber::SetOneShot(BOOL oneShot) {
  std::lock_guard<std::mutex> lock(settingsLock_);
  oneShot_ = oneShot != FALSE;
  shotTaken_ = false;
  return S_OK;
}

STDMETHODIMP SampleGrabber::SetMediaType(const AM_MEDIA_TYPE* type) {
  std::lock_guard<std::mutex> lock(settingsLock_);
  // Read when a type is next checked; an existing connection is not tested again. Null removes the
  // restriction.
  wanted_ = type ? MediaType(*type) : MediaType();
  return S_OK;
}

STDMETHODIMP SampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  return input_.ConnectionMediaType(type);
}

STDMETHODIMP SampleGrabber::SetBufferSamples(BOOL buffer) {
  std::lock_guard<std::mutex> lock(settingsLock_);
  bufferSamples_ = buffer != FALSE;
  return S_OK;
}

STDMETHODIMP SampleGrabber::GetCurrentBuffer(LONG* size, LONG* buffer) {
  if (!size) return E_POINTER;
  std::lock_guard<std::mutex> lock(bufferLock_);
  // No sample has been stored yet. Once one has, it stays readable even after buffering is turned
  // off.
  if (!buffered_) return VFW_E_WRONG_STATE;
  LONG needed = static_cast<LONG>(buffer_.size());
  if (!buffer) {
    *size = needed;
    return S_OK;
  }
  // Sizes are in bytes although the buffer pointer is a LONG pointer. A short buffer is not filled
  // in part, and *size keeps the caller's value.
  if (*size < needed) return E_OUTOFMEMORY;
  std::memcpy(buffer, buffer_.data(), buffer_.size());
  *size = needed;
  return S_OK;
}

STDMETHODIMP SampleGrabber::GetCurrentSample(IMediaSample** sample) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  FIXME("GetCurrentSample: the grabber keeps bytes, not samples");
  return E_NOTIMPL;
}

STDMETHODIMP SampleGrabber::SetCallback(ISampleGrabberCB* callback, LONG which) {
  if (which != 0 && which != 1) return E_INVALIDARG;
  // Declared outside the locked block so that the old callback is released after this call has let
  // go of the lock; its Release may run application code.
  ComPtr<ISampleGrabberCB> old;
  {
    std::lock_guard<std::recursive_mutex> lock(callbackLock_);
    old = std::move(callback_);
    // Callback and mode change under one lock, so Grab cannot call the new object in the old mode.
    // A null callback turns the calls off.
    callback_ = ComPtr<ISampleGrabberCB>(callback);
    which_ = which;
  }
  return S_OK;
}

}  // namespace capture
}  // namespace w32
