// The sample grabber: a pass-through filter that hands every sample to a
// callback on the streaming thread and can keep a copy of the last one.
#pragma once

#include <w32/capture/filter.h>

W32_DEFINE_GUID(IID_ISampleGrabber, 0x6B652FFF, 0x11FE, 0x4fce, 0x92, 0xAD, 0x02, 0x66, 0xB5, 0xD7,
                0xC7, 0x8F);
W32_DEFINE_GUID(IID_ISampleGrabberCB, 0x0579154A, 0x2B53, 0x4994, 0xB0, 0xD0, 0xE7, 0x73, 0x14,
                0x8E, 0xFF, 0x85);

// Called on the upstream filter's streaming thread; the buffer is valid for
// the call only. The grabber holds a reference on its callback while set.
struct ISampleGrabberCB : IUnknown {
  STDMETHOD(SampleCB)(double sampleTime, IMediaSample* sample) PURE;
  STDMETHOD(BufferCB)(double sampleTime, BYTE* buffer, LONG length) PURE;

 protected:
  ~ISampleGrabberCB() = default;
};

struct ISampleGrabber : IUnknown {
  // After one sample the grabber passes no more and signals EC_COMPLETE.
  STDMETHOD(SetOneShot)(BOOL oneShot) PURE;
  // The type the input accepts; GUID_NULL fields match anything.
  STDMETHOD(SetMediaType)(const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(GetConnectedMediaType)(AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(SetBufferSamples)(BOOL buffer) PURE;
  // `buffer` null: the size needed in `size`. E_OUTOFMEMORY when the
  // buffer is too small, VFW_E_WRONG_STATE when nothing is kept.
  STDMETHOD(GetCurrentBuffer)(LONG* size, LONG* buffer) PURE;
  STDMETHOD(GetCurrentSample)(IMediaSample** sample) PURE;
  // which: 0 SampleCB, 1 BufferCB. Waits for a callback in progress to end.
  STDMETHOD(SetCallback)(ISampleGrabberCB* callback, LONG which) PURE;

 protected:
  ~ISampleGrabber() = default;
};

W32_DECLARE_IID(ISampleGrabberCB, IID_ISampleGrabberCB);
W32_DECLARE_IID(ISampleGrabber, IID_ISampleGrabber);
