// Filters and pins: the parts a capture graph is made of, the media
// samples that travel between them, and the sink through which a filter
// tells its graph about events.
#pragma once

#include <w32/capture/media_type.h>
#include <w32/com/unknown.h>

struct IFilterGraph;
struct IReferenceClock;   // graphs here run without a reference clock
struct IMemAllocator;     // samples are delivered without allocators

W32_DEFINE_GUID(IID_IPersist, 0x0000010c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46);
W32_DEFINE_GUID(IID_IMediaFilter, 0x56a86899, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IBaseFilter, 0x56a86895, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IPin, 0x56a86891, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7,
                0x70);
W32_DEFINE_GUID(IID_IEnumPins, 0x56a86892, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IEnumFilters, 0x56a86893, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IEnumMediaTypes, 0x89c31040, 0x846b, 0x11ce, 0x97, 0xd3, 0x00, 0xaa, 0x00,
                0x55, 0x59, 0x5a);
W32_DEFINE_GUID(IID_IMediaSample, 0x56a8689a, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IMemInputPin, 0x56a8689d, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IMediaEventSink, 0x56a868a2, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf,
                0x0b, 0xa7, 0x70);
W32_DEFINE_GUID(IID_IKsPropertySet, 0x31EFAC30, 0x515C, 0x11d0, 0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61,
                0xBE, 0x93);

#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

struct IBaseFilter;

// pFilter holds a reference the caller releases.
struct PIN_INFO {
  IBaseFilter* pFilter;
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
};
// pGraph holds a reference (when not null) the caller releases.
struct FILTER_INFO {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;
};

struct IPersist : IUnknown {
  STDMETHOD(GetClassID)(CLSID* clsid) PURE;

 protected:
  ~IPersist() = default;
};

struct IMediaFilter : IPersist {
  STDMETHOD(Stop)() PURE;
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Run)(REFERENCE_TIME start) PURE;
  STDMETHOD(GetState)(DWORD milliseconds, FILTER_STATE* state) PURE;
  STDMETHOD(SetSyncSource)(IReferenceClock* clock) PURE;
  STDMETHOD(GetSyncSource)(IReferenceClock** clock) PURE;

 protected:
  ~IMediaFilter() = default;
};

struct IEnumPins;
struct IEnumMediaTypes;
struct IPin;

struct IBaseFilter : IMediaFilter {
  STDMETHOD(EnumPins)(IEnumPins** pins) PURE;
  STDMETHOD(FindPin)(LPCWSTR id, IPin** pin) PURE;
  STDMETHOD(QueryFilterInfo)(FILTER_INFO* info) PURE;
  // The graph calls this when it adds (graph set) or removes (null) the
  // filter. A filter does not hold a reference on its graph.
  STDMETHOD(JoinFilterGraph)(IFilterGraph* graph, LPCWSTR name) PURE;
  STDMETHOD(QueryVendorInfo)(LPWSTR* info) PURE;

 protected:
  ~IBaseFilter() = default;
};

// A pin's reference count is its filter's: a pin lives as long as its filter.
struct IPin : IUnknown {
  // On an output pin: connects to `receivePin`, trying `type` when given
  // (a partial type with GUID_NULL fields matches any), else each type the
  // pin offers in order.
  STDMETHOD(Connect)(IPin* receivePin, const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(ReceiveConnection)(IPin* connector, const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(Disconnect)() PURE;
  STDMETHOD(ConnectedTo)(IPin** pin) PURE;
  STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(QueryPinInfo)(PIN_INFO* info) PURE;
  STDMETHOD(QueryDirection)(PIN_DIRECTION* direction) PURE;
  STDMETHOD(QueryId)(LPWSTR* id) PURE;
  STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** types) PURE;
  STDMETHOD(QueryInternalConnections)(IPin** pins, ULONG* count) PURE;
  STDMETHOD(EndOfStream)() PURE;
  STDMETHOD(BeginFlush)() PURE;
  STDMETHOD(EndFlush)() PURE;
  STDMETHOD(NewSegment)(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) PURE;

 protected:
  ~IPin() = default;
};

struct IEnumPins : IUnknown {
  STDMETHOD(Next)(ULONG count, IPin** pins, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumPins** copy) PURE;

 protected:
  ~IEnumPins() = default;
};

// Each type handed out is a new AM_MEDIA_TYPE the caller frees with
// DeleteMediaType.
struct IEnumMediaTypes : IUnknown {
  STDMETHOD(Next)(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMediaTypes** copy) PURE;

 protected:
  ~IEnumMediaTypes() = default;
};

struct IEnumFilters : IUnknown {
  STDMETHOD(Next)(ULONG count, IBaseFilter** filters, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumFilters** copy) PURE;

 protected:
  ~IEnumFilters() = default;
};

// One buffer of media data. A sample handed to Receive is valid for that
// call only; a filter that keeps the data copies it.
struct IMediaSample : IUnknown {
  STDMETHOD(GetPointer)(BYTE** buffer) PURE;
  STDMETHOD_(LONG, GetSize)() PURE;
  STDMETHOD(GetTime)(REFERENCE_TIME* start, REFERENCE_TIME* end) PURE;
  STDMETHOD(SetTime)(REFERENCE_TIME* start, REFERENCE_TIME* end) PURE;
  STDMETHOD(IsSyncPoint)() PURE;
  STDMETHOD(SetSyncPoint)(BOOL sync) PURE;
  STDMETHOD(IsPreroll)() PURE;
  STDMETHOD(SetPreroll)(BOOL preroll) PURE;
  STDMETHOD_(LONG, GetActualDataLength)() PURE;
  STDMETHOD(SetActualDataLength)(LONG length) PURE;
  // S_FALSE and null when the type did not change since the last sample.
  STDMETHOD(GetMediaType)(AM_MEDIA_TYPE** type) PURE;
  STDMETHOD(SetMediaType)(AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(IsDiscontinuity)() PURE;
  STDMETHOD(SetDiscontinuity)(BOOL discontinuity) PURE;
  STDMETHOD(GetMediaTime)(LONGLONG* start, LONGLONG* end) PURE;
  STDMETHOD(SetMediaTime)(LONGLONG* start, LONGLONG* end) PURE;

 protected:
  ~IMediaSample() = default;
};

struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};

// The data path of an input pin. Samples arrive on the upstream filter's
// streaming thread. The layer's pins deliver without allocators:
// GetAllocator answers VFW_E_NO_ALLOCATOR.
struct IMemInputPin : IUnknown {
  STDMETHOD(GetAllocator)(IMemAllocator** allocator) PURE;
  STDMETHOD(NotifyAllocator)(IMemAllocator* allocator, BOOL readOnly) PURE;
  STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* properties) PURE;
  STDMETHOD(Receive)(IMediaSample* sample) PURE;
  STDMETHOD(ReceiveMultiple)(IMediaSample** samples, LONG count, LONG* processed) PURE;
  STDMETHOD(ReceiveCanBlock)() PURE;

 protected:
  ~IMemInputPin() = default;
};

// Filters tell their graph about events through this (any thread).
struct IMediaEventSink : IUnknown {
  STDMETHOD(Notify)(LONG code, LONG_PTR param1, LONG_PTR param2) PURE;

 protected:
  ~IMediaEventSink() = default;
};

// Property sets of pins; pins answer AMPROPSETID_Pin / AMPROPERTY_PIN_CATEGORY
// with their category GUID.
struct IKsPropertySet : IUnknown {
  STDMETHOD(Set)(REFGUID set, DWORD id, LPVOID instanceData, DWORD instanceLength,
                 LPVOID propertyData, DWORD dataLength) PURE;
  STDMETHOD(Get)(REFGUID set, DWORD id, LPVOID instanceData, DWORD instanceLength,
                 LPVOID propertyData, DWORD dataLength, DWORD* bytesReturned) PURE;
  STDMETHOD(QuerySupported)(REFGUID set, DWORD id, DWORD* support) PURE;

 protected:
  ~IKsPropertySet() = default;
};

W32_DECLARE_IID(IPersist, IID_IPersist);
W32_DECLARE_IID(IMediaFilter, IID_IMediaFilter);
W32_DECLARE_IID(IBaseFilter, IID_IBaseFilter);
W32_DECLARE_IID(IPin, IID_IPin);
W32_DECLARE_IID(IEnumPins, IID_IEnumPins);
W32_DECLARE_IID(IEnumFilters, IID_IEnumFilters);
W32_DECLARE_IID(IEnumMediaTypes, IID_IEnumMediaTypes);
W32_DECLARE_IID(IMediaSample, IID_IMediaSample);
W32_DECLARE_IID(IMemInputPin, IID_IMemInputPin);
W32_DECLARE_IID(IMediaEventSink, IID_IMediaEventSink);
W32_DECLARE_IID(IKsPropertySet, IID_IKsPropertySet);
