// PinBase: the connection logic every pin of the layer shares. A pin is a
// member of its filter and counts its references on the filter. Output and
// input pins add the data path (output_pin.h, input_pin.h).
#pragma once

#include "capture/filter_core.h"
#include "capture/media_type_util.h"

#include <w32/com/com_ptr.h>

#include <string>

namespace w32 {
namespace capture {

class PinBase : public IPin, public IKsPropertySet {
 public:
  // `category`: the pin category it reports (null for none).
  PinBase(FilterCore* filter, std::wstring name, PIN_DIRECTION direction, const GUID* category);
  virtual ~PinBase();
  PinBase(const PinBase&) = delete;
  PinBase& operator=(const PinBase&) = delete;

  // IUnknown: a pin's own identity, its filter's count.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IPin
  STDMETHODIMP Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
  STDMETHODIMP QueryId(LPWSTR* id) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
  STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // IKsPropertySet: AMPROPSETID_Pin / AMPROPERTY_PIN_CATEGORY, read-only.
  STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID instanceData, DWORD instanceLength,
                   LPVOID propertyData, DWORD dataLength) override;
  STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instanceData, DWORD instanceLength,
                   LPVOID propertyData, DWORD dataLength, DWORD* bytesReturned) override;
  STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

  const std::wstring& Name() const { return name_; }
  PIN_DIRECTION Direction() const { return direction_; }
  bool IsConnected() const { return static_cast<bool>(peer_); }
  // The connected pin (stable while the filter is not stopped).
  IPin* Peer() const { return peer_.Get(); }
  const MediaType& ConnectionType() const { return type_; }

 protected:
  // Whether the pin can take this (complete) type.
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) = 0;
  // The types the pin offers, in preference order; VFW_S_NO_MORE_ITEMS past
  // the last.
  virtual HRESULT GetMediaType(int position, MediaType* type);
  // After both sides agreed; a failure undoes the connection.
  virtual HRESULT CompleteConnect(IPin* peer);
  // Before the connection is dropped.
  virtual void BreakConnect() {}
  // Further interfaces of the pin (no AddRef).
  virtual void* QueryMore(REFIID riid);

  FilterCore* filter() const { return filter_; }
  // Remakes the connection with a new type (the filter stopped).
  HRESULT Reconnect(const AM_MEDIA_TYPE& type);

 private:
  HRESULT TryConnect(IPin* receivePin, const AM_MEDIA_TYPE& type);
  HRESULT ConnectLocked(IPin* receivePin, const AM_MEDIA_TYPE* type);
  void ClearConnection();

  FilterCore* const filter_;
  const std::wstring name_;
  const PIN_DIRECTION direction_;
  const GUID* const category_;
  ComPtr<IPin> peer_;
  MediaType type_;
};

}  // namespace capture
}  // namespace w32
