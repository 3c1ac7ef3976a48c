/*
 * Runs on each preview buffer: it first discards the opening MJPG frames, then copies the buffer
 * into the bound slot if that slot is free. The reader frees the slot again by marking it taken.
 */
#include "capture/handoff/preview_callback.h"

#include <w32/capture/media_type.h>

STDMETHODIMP CSampleGrabberCB::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB)) {
    *object = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  return E_NOTIMPL;
}

STDMETHODIMP CSampleGrabberCB::SampleCB(double, IMediaSample*) { return S_OK; }

void CSampleGrabberCB::SetFormat(int width, int height, const GUID& subtype) {
  width_ = width;
  height_ = height;
  subtype_ = subtype;
}

STDMETHODIMP CSampleGrabberCB::BufferCB(double, BYTE* buffer, LONG length) {
  // A camera's first MJPG frames after a start are often damaged.
  while (mjpgDropped_ < 2) {
    if (IsEqualGUID(subtype_, MEDIASUBTYPE_MJPG)) {
      ++mjpgDropped_;
      return S_OK;
    }
    // The value 3 skips this format check for later frames, until ResetDroppedFrames.
    if (IsEqualGUID(subtype_, MEDIASUBTYPE_YUY2)) mjpgDropped_ = 3;
    break;
  }
  // Loaded once, so the check and the fill use the same slot.
  mvcam::FrameSlot* slot = frameSlot();
  if (slot && mvcam::FrameSlotAcceptsFrame(*slot))
    mvcam::FillFrameSlot(length, slot, subtype_, buffer, width_, height_);
  return S_OK;
}
