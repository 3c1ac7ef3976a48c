/*
 * Makes, describes and breaks the connection between two pins. An output pin's Connect settles on
 * a media type and calls the peer's ReceiveConnection; each side records peer_ and type_, then
 * runs its CompleteConnect hook. Connection changes take the filter's lock and need a stopped
 * filter. The lock is recursive, so Reconnect can call Connect while holding it.
 */
#include "capture/pin_base.h"

#include "capture/com_enum.h"
#include "capture/debug.h"
#include "capture/object_info.h"
#include "capture/type_search.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>

#include <cstring>

namespace w32 {
namespace capture {

using Guard = std::lock_guard<std::recursive_mutex>;

PinBase::PinBase(FilterCore* filter, std::wstring name, PIN_DIRECTION direction,
                 const GUID* category)
    : filter_(filter), name_(std::move(name)), direction_(direction), category_(category) {}

PinBase::~PinBase() = default;

STDMETHODIMP PinBase::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Both base interfaces derive from IUnknown, so one of them has to serve as the identity; COM
  // requires the same IUnknown pointer on every query.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
    *object = static_cast<IPin*>(this);
  } else if (IsEqualIID(riid, IID_IKsPropertySet) && category_) {
    *object = static_cast<IKsPropertySet*>(this);
  } else {
    *object = QueryMore(riid);
  }
  if (!*object) return E_NOINTERFACE;
  // Takes the one reference for all branches, which is why QueryMore must not add its own.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) PinBase::AddRef() { return filter_->Filter()->AddRef(); }
STDMETHODIMP_(ULONG) PinBase::Release() { return filter_->Filter()->Release(); }

void* PinBase::QueryMore(REFIID) { return nullptr; }

// By default a pin offers no types, and EnumMediaTypes then yields an empty list.
HRESULT PinBase::GetMediaType(int, MediaType*) { return VFW_S_NO_MORE_ITEMS; }

HRESULT PinBase::CompleteConnect(IPin*) { return S_OK; }

void PinBase::ClearConnection() {
  peer_ = nullptr;
  type_ = MediaType();
}

HRESULT PinBase::TryConnect(IPin* receivePin, const AM_MEDIA_TYPE& type) {
  // Compared with S_OK and not tested with FAILED, so an S_FALSE answer also counts as a refusal.
  if (CheckMediaType(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  // Recorded before the peer is asked, so a peer that calls back during ReceiveConnection already
  // finds this pin's side filled in.
  peer_ = ComPtr<IPin>(receivePin);
  type_ = MediaType(type);
  HRESULT hr = receivePin->ReceiveConnection(this, &type);
  if (FAILED(hr)) {
    ClearConnection();
    return hr;
  }
  hr = CompleteConnect(receivePin);
  if (FAILED(hr)) {
    // The peer has accepted by now and would stay connected to a pin that gave up. BreakConnect is
    // not called on this path, so a CompleteConnect override must clean up after its own failure.
    receivePin->Disconnect();
    ClearConnection();
    return hr;
  }
  return S_OK;
}

HRESULT PinBase::ConnectLocked(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION theirs;
  if (FAILED(receivePin->QueryDirection(&theirs)) || theirs == direction_)
    return VFW_E_INVALID_DIRECTION;

  // A fully named type gets one attempt and no search.
  if (type && MediaTypeComplete(*type) && !IsEqualGUID(type->formattype, GUID_NULL))
    return TryConnect(receivePin, *type);
  // With a partial type or none, candidates are tried through TryConnect, which leaves the pin
  // unconnected when it fails, so the next attempt starts clean.
  return SearchConnectionType<MediaType>(
      receivePin, type, [this](int i, MediaType* t) { return GetMediaType(i, t); },
      [this, receivePin](const MediaType& t) { return TryConnect(receivePin, t.get()); });
}

STDMETHODIMP PinBase::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  // Connections start from the output side; an input pin takes part through ReceiveConnection.
  if (direction_ != PINDIR_OUTPUT) return E_UNEXPECTED;
  Guard lock(filter_->Lock());
  HRESULT hr = ConnectLocked(receivePin, type);
  TRACE("pin %ls connect: 0x%08x", name_.c_str(), static_cast<unsigned>(hr));
  return hr;
}

STDMETHODIMP PinBase::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  Guard lock(filter_->Lock());
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION theirs;
  if (FAILED(connector->QueryDirection(&theirs)) || theirs == direction_)
    return VFW_E_INVALID_DIRECTION;
  if (CheckMediaType(*type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  peer_ = ComPtr<IPin>(connector);
  type_ = MediaType(*type);
  HRESULT hr = CompleteConnect(connector);
  if (FAILED(hr)) ClearConnection();
  return hr;
}

STDMETHODIMP PinBase::Disconnect() {
  Guard lock(filter_->Lock());
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!peer_) return S_FALSE;
  // The hook runs while the peer and type are still recorded, so an override can use them. Only
  // this side is dropped; the peer needs its own Disconnect.
  BreakConnect();
  ClearConnection();
  return S_OK;
}

HRESULT PinBase::Reconnect(const AM_MEDIA_TYPE& type) {
  Guard lock(filter_->Lock());
  if (!peer_) return VFW_E_NOT_CONNECTED;
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // Asking first keeps a plain refusal from costing the existing connection.
  if (peer_->QueryAccept(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  // ClearConnection empties both members, so the peer and the old type are kept here for the new
  // attempt and for going back.
  ComPtr<IPin> peer = peer_;
  MediaType old = type_;
  peer->Disconnect();
  BreakConnect();
  ClearConnection();
  // Connect works only on an output pin, so the roles are sorted out by direction.
  IPin* output = direction_ == PINDIR_OUTPUT ? static_cast<IPin*>(this) : peer.Get();
  IPin* input = direction_ == PINDIR_OUTPUT ? peer.Get() : static_cast<IPin*>(this);
  HRESULT hr = output->Connect(input, &type);
  if (FAILED(hr)) {
    WARN("pin %ls: new type refused (0x%08x), old connection restored", name_.c_str(),
         static_cast<unsigned>(hr));
    // The outcome of this attempt is not returned: the caller receives the error for the new type
    // either way.
    output->Connect(input, &old.get());
  }
  return hr;
}

STDMETHODIMP PinBase::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  Guard lock(filter_->Lock());
  *pin = nullptr;
  if (!peer_) return VFW_E_NOT_CONNECTED;
  return peer_.CopyTo(pin);
}

STDMETHODIMP PinBase::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  Guard lock(filter_->Lock());
  if (!peer_) {
    // Zeroed so that a caller who frees the type regardless has nothing to release.
    std::memset(type, 0, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  return type_.CopyTo(type);
}

STDMETHODIMP PinBase::QueryPinInfo(PIN_INFO* info) {
  return FillPinInfo(info, filter_->Filter(), direction_, name_);
}

STDMETHODIMP PinBase::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

STDMETHODIMP PinBase::QueryId(LPWSTR* id) { return CopyPinId(name_, id); }

STDMETHODIMP PinBase::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  // Turns every answer but S_OK into S_FALSE, error codes included.
  return CheckMediaType(*type) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP PinBase::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  std::vector<MediaType> list;
  {
    Guard lock(filter_->Lock());
    for (int i = 0;; ++i) {
      MediaType t;
      // The end marker VFW_S_NO_MORE_ITEMS is a success code, so a test with FAILED would never
      // stop the loop.
      if (GetMediaType(i, &t) != S_OK) break;
      list.push_back(std::move(t));
    }
  }
  *types = MakeComObject<MediaTypeEnum>(std::move(list)).Detach();
  return S_OK;
}

STDMETHODIMP PinBase::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
// The streaming calls do nothing by default; a pin that cares overrides them, as NullRenderer's
// input does for EndOfStream and BeginFlush.
STDMETHODIMP PinBase::EndOfStream() { return S_OK; }
STDMETHODIMP PinBase::BeginFlush() { return S_OK; }
STDMETHODIMP PinBase::EndFlush() { return S_OK; }
STDMETHODIMP PinBase::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

STDMETHODIMP PinBase::Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) {
  return E_PROP_SET_UNSUPPORTED;
}

STDMETHODIMP PinBase::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID propertyData,
                          DWORD dataLength, DWORD* bytesReturned) {
  if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
  // A pin without a category does not expose this interface through QueryInterface, but the check
  // also covers direct calls.
  if (id != AMPROPERTY_PIN_CATEGORY || !category_) return E_PROP_ID_UNSUPPORTED;
  if (!propertyData) return E_POINTER;
  if (dataLength < sizeof(GUID)) return E_UNEXPECTED;
  std::memcpy(propertyData, category_, sizeof(GUID));
  if (bytesReturned) *bytesReturned = sizeof(GUID);
  return S_OK;
}

STDMETHODIMP PinBase::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY || !category_) return E_PROP_ID_UNSUPPORTED;
  if (support) *support = KSPROPERTY_SUPPORT_GET;
  return S_OK;
}

}  // namespace capture
}  // namespace w32
