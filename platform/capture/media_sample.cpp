#include "capture/media_sample.h"

#include <w32/capture/capture_errors.h>

namespace w32 {
namespace capture {

MediaSample::MediaSample(BYTE* data, LONG size, LONG length, REFERENCE_TIME start,
                         REFERENCE_TIME stop)
    : data_(data), size_(size), length_(length), start_(start), stop_(stop) {}

STDMETHODIMP MediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = data_;
  return S_OK;
}

STDMETHODIMP MediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!start || !end) return E_POINTER;
  if (!timeValid_) return VFW_E_RUNTIME_ERROR;
  *start = start_;
  *end = stop_;
  return S_OK;
}

STDMETHODIMP MediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!start) {
    timeValid_ = false;
    return S_OK;
  }
  timeValid_ = true;
  start_ = *start;
  stop_ = end ? *end : *start + 1;
  return S_OK;
}

STDMETHODIMP MediaSample::SetSyncPoint(BOOL sync) {
  sync_ = sync != FALSE;
  return S_OK;
}

STDMETHODIMP MediaSample::SetPreroll(BOOL preroll) {
  preroll_ = preroll != FALSE;
  return S_OK;
}

STDMETHODIMP MediaSample::SetActualDataLength(LONG length) {
  if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
  length_ = length;
  return S_OK;
}

STDMETHODIMP MediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  if (type_.empty()) return S_FALSE;
  *type = type_.CreateCopy();
  return *type ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP MediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  type_ = type ? MediaType(*type) : MediaType();
  return S_OK;
}

STDMETHODIMP MediaSample::SetDiscontinuity(BOOL discontinuity) {
  discontinuity_ = discontinuity != FALSE;
  return S_OK;
}

STDMETHODIMP MediaSample::GetMediaTime(LONGLONG*, LONGLONG*) { return VFW_E_MEDIA_TIME_NOT_SET; }
STDMETHODIMP MediaSample::SetMediaTime(LONGLONG*, LONGLONG*) { return E_NOTIMPL; }

}  // namespace capture
}  // namespace w32
