// A media sample over a buffer that lives for one delivery.
#pragma once

#include "capture/media_type_util.h"

#include <w32/capture/filter.h>
#include <w32/com/com_object.h>

namespace w32 {
namespace capture {

// Describes a buffer through a raw pointer, together with the times and flags that go with it. The
// yes/no getters answer S_OK or S_FALSE, which are both success codes, so a caller must compare
// with S_OK and not use SUCCEEDED.
class MediaSample : public ComObject<IMediaSample> {
 public:
  MediaSample(BYTE* data, LONG size, LONG length, REFERENCE_TIME start, REFERENCE_TIME stop);

  STDMETHODIMP GetPointer(BYTE** buffer) override;
  STDMETHODIMP_(LONG) GetSize() override { return size_; }
  STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  STDMETHODIMP IsSyncPoint() override { return sync_ ? S_OK : S_FALSE; }
  STDMETHODIMP SetSyncPoint(BOOL sync) override;
  STDMETHODIMP IsPreroll() override { return preroll_ ? S_OK : S_FALSE; }
  STDMETHODIMP SetPreroll(BOOL preroll) override;
  STDMETHODIMP_(LONG) GetActualDataLength() override { return length_; }
  STDMETHODIMP SetActualDataLength(LONG length) override;
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override;
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP IsDiscontinuity() override { return discontinuity_ ? S_OK : S_FALSE; }
  STDMETHODIMP SetDiscontinuity(BOOL discontinuity) override;
  STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* end) override;

 private:
  // A plain pointer to bytes held elsewhere: a receiver that wants them after the delivery has to
  // copy them, as a reference on the sample does not extend their life.
  BYTE* data_;
  LONG size_;
  // The bytes in use, as against the capacity in size_; OutputPin::DeliverBuffer passes one length
  // for both.
  LONG length_;
  REFERENCE_TIME start_;
  REFERENCE_TIME stop_;
  bool timeValid_ = true;
  bool sync_ = true;
  bool preroll_ = false;
  bool discontinuity_ = false;
  MediaType type_;
};

}  // namespace capture
}  // namespace w32
