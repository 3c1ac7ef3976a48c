// CSampleGrabberCB: the preview grabber's callback of the USB camera. It
// hands each frame to the bound FrameSlot when the reader took the last
// one, and drops it otherwise; it never waits.
#pragma once

#include "capture/handoff/frame_slot.h"

#include <w32/capture/sample_grabber.h>

#include <atomic>

class CSampleGrabberCB : public ISampleGrabberCB {
 public:
  CSampleGrabberCB() = default;
  virtual ~CSampleGrabberCB() = default;
  CSampleGrabberCB(const CSampleGrabberCB&) = delete;
  CSampleGrabberCB& operator=(const CSampleGrabberCB&) = delete;

  // Lives inside the camera and is never freed through COM: AddRef gives 1
  // and Release 2, without counting.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 2; }
  STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
  STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, LONG length) override;

  // Set-up (the stream stopped): the format in use. Restarts the count of
  // dropped MJPG frames.
  void SetFormat(int width, int height, const GUID& subtype);
  void ResetDroppedFrames() { mjpgDropped_ = 0; }
  // Any thread: where frames go from the next one on (null: nowhere).
  void SetFrameSlot(mvcam::FrameSlot* slot) { slot_.store(slot, std::memory_order_release); }
  mvcam::FrameSlot* frameSlot() const { return slot_.load(std::memory_order_acquire); }

 private:
  std::atomic<mvcam::FrameSlot*> slot_{nullptr};
  int width_ = 0;
  int height_ = 0;
  GUID subtype_ = GUID_NULL;
  int mjpgDropped_ = 0;  // the first two MJPG frames of a stream are dropped
};
