/*
 * Offers a device's capabilities as media types and runs the stream behind one output pin.
 * SetFormat narrows the offer to one type, connection settles the type in use, and StartStream
 * maps that type back to a capability for the backend. The backend then calls the pin as its sink:
 * frames go downstream, and losses and errors become filter events.
 */
#include "capture/device_pin.h"

#include "capture/debug.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>
#include <w32/com/runtime.h>

namespace w32 {
namespace capture {

using Guard = std::lock_guard<std::recursive_mutex>;

// The kind fixes both the pin's name and its category. The device handle is borrowed, so it must
// outlive the pin.
DevicePin::DevicePin(FilterCore* filter, const DeviceHandle* device, PinKind kind,
                     std::vector<StreamCap> caps)
    : OutputPin(filter, kind == PinKind::kStill ? L"Still" : L"Capture",
                kind == PinKind::kStill ? &PIN_CATEGORY_STILL : &PIN_CATEGORY_CAPTURE),
      device_(device),
      kind_(kind),
      caps_(std::move(caps)) {}

void* DevicePin::QueryMore(REFIID riid) {
  if (IsEqualIID(riid, IID_IAMStreamConfig)) return static_cast<IAMStreamConfig*>(this);
  if (IsEqualIID(riid, IID_ISpecifyPropertyPages)) return static_cast<ISpecifyPropertyPages*>(this);
  return OutputPin::QueryMore(riid);
}

bool DevicePin::Negotiate(const AM_MEDIA_TYPE& type, MediaType* adjusted) const {
  REFERENCE_TIME interval = 0;
  int index = FindCapForType(caps_, type, &interval);
  if (index < 0) return false;
  const StreamCap& cap = caps_[index];
  // An interval of 0 skips the clamp. Otherwise it moves to the nearer bound: with a range of
  // 333333 to 2000000, a request for 166666 becomes 333333.
  if (interval != 0 && (interval < cap.minInterval || interval > cap.maxInterval)) {
    REFERENCE_TIME nearest = interval < cap.minInterval ? cap.minInterval : cap.maxInterval;
    WARN("pin %ls: frame interval %lld adjusted to %lld", Name().c_str(),
         static_cast<long long>(interval), static_cast<long long>(nearest));
    interval = nearest;
  }
  *adjusted = MediaTypeForCap(cap, interval);
  return !adjusted->empty();
}

HRESULT DevicePin::CheckMediaType(const AM_MEDIA_TYPE& type) {
  REFERENCE_TIME interval;
  // The interval is found but not judged here; only SetFormat adjusts it to the range.
  return FindCapForType(caps_, type, &interval) >= 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// After SetFormat the pin offers that one type; before, every capability
// in the device's order.
HRESULT DevicePin::GetMediaType(int position, MediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (!format_.empty()) {
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = format_;
    return S_OK;
  }
  if (static_cast<size_t>(position) >= caps_.size()) return VFW_S_NO_MORE_ITEMS;
  *type = MediaTypeForCap(caps_[position], 0);
  return S_OK;
}

STDMETHODIMP DevicePin::SetFormat(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  Guard lock(filter()->Lock());
  MediaType adjusted;
  // The type is tested before the state, so an unsupported format gives the same error whether or
  // not the filter is running.
  if (!Negotiate(*type, &adjusted)) return VFW_E_INVALIDMEDIATYPE;
  if (filter()->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  MediaType previous = format_;
  // Stored before reconnecting, so GetMediaType already offers the new type if it is asked during
  // the reconnect. A failed reconnect puts the previous format back.
  format_ = adjusted;
  if (IsConnected()) {
    HRESULT hr = Reconnect(adjusted.get());
    if (FAILED(hr)) {
      format_ = previous;
      return hr;
    }
  }
  TRACE("pin %ls format set", Name().c_str());
  return S_OK;
}

// The connected type wins over the one set by SetFormat, which wins over the first capability. The
// caller gets a new copy to free.
STDMETHODIMP DevicePin::GetFormat(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  Guard lock(filter()->Lock());
  if (IsConnected())
    *type = ConnectionType().CreateCopy();
  else if (!format_.empty())
    *type = format_.CreateCopy();
  else if (!caps_.empty())
    *type = MediaTypeForCap(caps_[0], 0).CreateCopy();
  else
    return VFW_E_NO_TYPES;
  return *type ? S_OK : E_OUTOFMEMORY;
}

// The size tells callers how large a buffer GetStreamCaps will fill. The first capability decides
// between audio and video for the whole pin.
STDMETHODIMP DevicePin::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = static_cast<int>(caps_.size());
  *size = audio() ? sizeof(AUDIO_STREAM_CONFIG_CAPS) : sizeof(VIDEO_STREAM_CONFIG_CAPS);
  return S_OK;
}

STDMETHODIMP DevicePin::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
  if (!type || !caps) return E_POINTER;
  if (index < 0) return E_INVALIDARG;
  // An index at or past the end gives S_FALSE, not an error, so a caller can loop until the result
  // is no longer S_OK.
  if (static_cast<size_t>(index) >= caps_.size()) return S_FALSE;
  *type = MediaTypeForCap(caps_[index], 0).CreateCopy();
  if (!*type) return E_OUTOFMEMORY;
  if (audio())
    FillAudioConfigCaps(caps_[index], reinterpret_cast<AUDIO_STREAM_CONFIG_CAPS*>(caps));
  else
    FillVideoConfigCaps(caps_[index], reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps));
  return S_OK;
}

STDMETHODIMP DevicePin::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // The caller owns this one-element array and frees it with CoTaskMemFree.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = CLSID_VideoStreamConfigPropertyPage;
  return S_OK;
}

HRESULT DevicePin::StartStream() {
  // An unconnected pin counts as success, so the filter need not check connections first, and a
  // second start does nothing.
  if (!IsConnected() || streaming_) return S_OK;
  StartStreamParams params{};
  params.device = device_->get();
  params.pin = kind_;
  int index = FindCapForType(caps_, ConnectionType().get(), &params.format.interval);
  if (index < 0) return VFW_E_INVALIDMEDIATYPE;
  params.format.cap = caps_[index];
  // The backend delivers through this raw pointer, so the pin must stay alive until StopStream.
  params.sink = this;
  HRESULT hr = device_->Call(kStartStream, &params);
  if (FAILED(hr)) {
    WARN("pin %ls: stream refused 0x%08x", Name().c_str(), static_cast<unsigned>(hr));
    return hr;
  }
  // When the connected type gives no interval, the capability's shortest one stands in: with a
  // minimum of 333333, StreamInterval reports 333333.
  interval_ = params.format.interval > 0 ? params.format.interval : params.format.cap.minInterval;
  // Set only after the backend accepts, so StopStream after a refused start makes no backend call.
  streaming_ = true;
  return S_OK;
}

void DevicePin::StopStream() {
  if (!streaming_) return;
  StopStreamParams params{device_->get(), kind_};
  device_->Call(kStopStream, &params);
  streaming_ = false;
}

void DevicePin::OnFrame(const BYTE* data, size_t length, REFERENCE_TIME start,
                        REFERENCE_TIME stop) {
  DeliverBuffer(data, length, start, stop);
}

void DevicePin::OnDeviceLost(bool removed) {
  IBaseFilter* self = filter()->Filter();
  // The pointer is cast to IUnknown before it becomes an integer because EventQueue casts this
  // parameter straight back to IUnknown. The second parameter is 0 for a removed device and 1
  // otherwise.
  filter()->NotifyEvent(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(static_cast<IUnknown*>(self)),
                        removed ? 0 : 1);
}

void DevicePin::OnStreamError(HRESULT error) {
  ERR("pin %ls: stream failed 0x%08x", Name().c_str(), static_cast<unsigned>(error));
  // EventQueue treats this code as a completion, so it also ends a WaitCompletion.
  filter()->NotifyEvent(EC_ERRORABORT, error, 0);
}

}  // namespace capture
}  // namespace w32
