/*
 * Turns one opened device into a capture filter: Create() asks it for formats, the constructor
 * builds one or two pins from them, and run, pause and stop requests start or end the pins'
 * streams. Control and trigger requests go to the shared device_, while frame rate limits come
 * from a pin's format list. Each method that takes a pin maps it to one of the filter's own
 * through OwnPin() before using it. The device handle has to outlive the pins, which hold its
 * address.
 */
#include "capture/capture_filter.h"

#include "capture/debug.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>
#include <w32/com/runtime.h>

#include <algorithm>

namespace w32 {
namespace capture {

using Guard = std::lock_guard<std::recursive_mutex>;

// No filter is built until the device has opened and named at least one capture format. On every
// early return *filter stays null and the local handle goes out of scope.
HRESULT CaptureFilter::Create(const DeviceEntry& entry, IBaseFilter** filter) {
  *filter = nullptr;
  DeviceHandle device;
  HRESULT hr = DeviceHandle::Open(entry, &device);
  if (FAILED(hr)) {
    WARN("device %s does not open: 0x%08x", entry.key.c_str(), static_cast<unsigned>(hr));
    return hr;
  }
  std::vector<StreamCap> captureCaps, stillCaps;
  GetCapsParams params{device.get(), PinKind::kCapture, &captureCaps};
  hr = device.Call(kGetCaps, &params);
  if (FAILED(hr)) return hr;
  if (captureCaps.empty()) return VFW_E_NO_TYPES;
  params = GetCapsParams{device.get(), PinKind::kStill, &stillCaps};
  // A failed still query counts as no still pin, so the device remains usable for capture.
  if (FAILED(device.Call(kGetCaps, &params))) stillCaps.clear();
  const CLSID& clsid =
      entry.category == DeviceCategory::kAudio ? CLSID_AudioRecord : CLSID_VfwCapture;
  CaptureFilter* made =
      new CaptureFilter(clsid, std::move(device), std::move(captureCaps), std::move(stillCaps));
  *filter = made;  // the first reference
  TRACE("device %s open", entry.key.c_str());
  return S_OK;
}

CaptureFilter::CaptureFilter(const CLSID& clsid, DeviceHandle device,
                             std::vector<StreamCap> captureCaps, std::vector<StreamCap> stillCaps)
    : BaseFilter(clsid),
      device_(std::move(device)),
      capture_(this, &device_, PinKind::kCapture, std::move(captureCaps)),
      procAmp_(this),
      cameraControl_(this) {
  // still_ stays null for a device without still formats; PinCount(), PinAt() and the stream calls
  // rely on that test.
  if (!stillCaps.empty())
    still_ = std::make_unique<DevicePin>(this, &device_, PinKind::kStill, std::move(stillCaps));
}

// Streams end before the pins and the device they use.
CaptureFilter::~CaptureFilter() { StopStreams(); }

PinBase* CaptureFilter::PinAt(int index) {
  if (index == 0) return &capture_;
  if (index == 1 && still_) return still_.get();
  return nullptr;
}

// An audio input has no image or camera controls.
void* CaptureFilter::QueryMore(REFIID riid) {
  if (capture_.audio()) return nullptr;
  if (IsEqualIID(riid, IID_IAMVideoProcAmp)) return static_cast<IAMVideoProcAmp*>(&procAmp_);
  if (IsEqualIID(riid, IID_IAMCameraControl)) return static_cast<IAMCameraControl*>(&cameraControl_);
  return nullptr;
}

// Called without knowing what runs: after a failed OnRun(), on stop and from the destructor, so
// StopStream() has to accept a pin that is not streaming.
void CaptureFilter::StopStreams() {
  capture_.StopStream();
  if (still_) still_->StopStream();
}

HRESULT CaptureFilter::OnPause(FILTER_STATE from) {
  // A capture device delivers only while running.
  if (from == State_Running) StopStreams();
  return S_OK;
}

HRESULT CaptureFilter::OnRun() {
  HRESULT hr = capture_.StartStream();
  // The still stream starts only after the capture stream has. If either fails both are stopped,
  // so a failed run leaves no stream behind.
  if (SUCCEEDED(hr) && still_) hr = still_->StartStream();
  if (FAILED(hr)) StopStreams();
  return hr;
}

HRESULT CaptureFilter::OnStop() {
  StopStreams();
  return S_OK;
}

// The five outputs are written only after the backend succeeds, so a failure leaves the caller's
// variables as they were.
HRESULT CaptureFilter::GetRange(ControlSet set, LONG property, LONG* min, LONG* max, LONG* step,
                                LONG* defaultValue, LONG* caps) {
  if (!min || !max || !step || !defaultValue || !caps) return E_POINTER;
  ControlParams params{device_.get(), set, property, 0, 0, {}};
  HRESULT hr = device_.Call(kGetControlRange, &params);
  if (FAILED(hr)) return hr;
  *min = params.range.min;
  *max = params.range.max;
  *step = params.range.step;
  *defaultValue = params.range.defaultValue;
  *caps = params.range.caps;
  return S_OK;
}

HRESULT CaptureFilter::SetControl(ControlSet set, LONG property, LONG value, LONG flags) {
  ControlParams params{device_.get(), set, property, value, flags, {}};
  HRESULT hr = device_.Call(kSetControl, &params);
  TRACE("set %d/%d = %d (flags %d): 0x%08x", static_cast<int>(set), property, value, flags,
        static_cast<unsigned>(hr));
  return hr;
}

HRESULT CaptureFilter::GetControl(ControlSet set, LONG property, LONG* value, LONG* flags) {
  if (!value || !flags) return E_POINTER;
  ControlParams params{device_.get(), set, property, 0, 0, {}};
  HRESULT hr = device_.Call(kGetControl, &params);
  if (FAILED(hr)) return hr;
  *value = params.value;
  *flags = params.flags;
  return S_OK;
}

// Compares addresses and never calls through `pin`, so a pin of another filter just yields null.
DevicePin* CaptureFilter::OwnPin(IPin* pin) {
  if (pin == static_cast<IPin*>(&capture_)) return &capture_;
  if (still_ && pin == static_cast<IPin*>(still_.get())) return still_.get();
  return nullptr;
}

STDMETHODIMP CaptureFilter::GetCaps(IPin* pin, LONG* caps) {
  if (!pin || !caps) return E_POINTER;
  DevicePin* own = OwnPin(pin);
  if (!own) return E_INVALIDARG;
  *caps = own->kind() == PinKind::kStill ? VideoControlFlag_Trigger : 0;
  return S_OK;
}

STDMETHODIMP CaptureFilter::SetMode(IPin* pin, LONG mode) {
  if (!pin) return E_POINTER;
  Guard lock(Lock());
  DevicePin* own = OwnPin(pin);
  if (!own) return E_INVALIDARG;
  LONG offered = own->kind() == PinKind::kStill ? VideoControlFlag_Trigger : 0;
  // Rejects any bit the pin does not offer: the capture pin offers 0, so only mode 0 passes, while
  // the still pin takes 0 or the trigger flag.
  if (mode & ~offered) return E_INVALIDARG;
  if (!(mode & VideoControlFlag_Trigger)) {
    stillMode_ = mode;
    return S_OK;
  }
  // Only the still pin can get here, as the trigger bit was refused for the capture pin above. Its
  // stream must already be running.
  if (!own->streaming()) return VFW_E_NOT_RUNNING;
  TriggerStillParams params{device_.get()};
  HRESULT hr = device_.Call(kTriggerStill, &params);
  TRACE("still trigger: 0x%08x", static_cast<unsigned>(hr));
  return hr;
}

STDMETHODIMP CaptureFilter::GetMode(IPin* pin, LONG* mode) {
  if (!pin || !mode) return E_POINTER;
  Guard lock(Lock());
  DevicePin* own = OwnPin(pin);
  if (!own) return E_INVALIDARG;
  *mode = own->kind() == PinKind::kStill ? stillMode_ : 0;
  return S_OK;
}

STDMETHODIMP CaptureFilter::GetCurrentActualFrameRate(IPin* pin, LONGLONG* interval) {
  if (!pin || !interval) return E_POINTER;
  Guard lock(Lock());
  DevicePin* own = OwnPin(pin);
  if (!own) return E_INVALIDARG;
  if (!own->streaming()) return VFW_E_NOT_RUNNING;
  *interval = own->StreamInterval();
  return S_OK;
}

namespace {

// With three formats, index 3 or -1 gives null, and so does index 1 with a size other than that
// entry's. The result points into the pin's list, so it is good only while that list is unchanged.
const StreamCap* CapAt(const std::vector<StreamCap>& caps, LONG index, SIZE dimensions) {
  if (index < 0 || static_cast<size_t>(index) >= caps.size()) return nullptr;
  const StreamCap& cap = caps[index];
  if (cap.width != dimensions.cx || cap.height != dimensions.cy) return nullptr;
  return &cap;
}

}  // namespace

STDMETHODIMP CaptureFilter::GetMaxAvailableFrameRate(IPin* pin, LONG index, SIZE dimensions,
                                                     LONGLONG* interval) {
  if (!pin || !interval) return E_POINTER;
  DevicePin* own = OwnPin(pin);
  if (!own) return E_INVALIDARG;
  // The shortest interval is the highest rate: in units of 100 ns, 333333 is about 30 frames a
  // second.
  const StreamCap* cap = CapAt(own->caps(), index, dimensions);
  if (!cap) return E_INVALIDARG;
  *interval = cap->minInterval;
  return S_OK;
}

STDMETHODIMP CaptureFilter::GetFrameRateList(IPin* pin, LONG index, SIZE dimensions, LONG* count,
                                             LONGLONG** list) {
  if (!pin || !count) return E_POINTER;
  DevicePin* own = OwnPin(pin);
  if (!own) return E_INVALIDARG;
  const StreamCap* cap = CapAt(own->caps(), index, dimensions);
  if (!cap) return E_INVALIDARG;
  // Reports the ends of the range, not the rates between: 333333 to 666666 gives two entries, a
  // fixed 333333 gives one.
  std::vector<LONGLONG> rates{cap->minInterval};
  if (cap->maxInterval != cap->minInterval) rates.push_back(cap->maxInterval);
  *count = static_cast<LONG>(rates.size());
  // A null list asks for the count alone. Otherwise the caller owns the array and frees it with
  // CoTaskMemFree().
  if (!list) return S_OK;
  *list = static_cast<LONGLONG*>(CoTaskMemAlloc(rates.size() * sizeof(LONGLONG)));
  if (!*list) return E_OUTOFMEMORY;
  std::copy(rates.begin(), rates.end(), *list);
  return S_OK;
}

STDMETHODIMP CaptureFilter::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // The caller frees pElems with CoTaskMemFree(), so it has to come from the matching allocator.
  // On failure cElems is zeroed so that nobody walks a null array.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(2 * sizeof(GUID)));
  if (!pages->pElems) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 2;
  pages->pElems[0] = CLSID_VideoProcAmpPropertyPage;
  pages->pElems[1] = CLSID_CameraControlPropertyPage;
  return S_OK;
}

}  // namespace capture
}  // namespace w32
