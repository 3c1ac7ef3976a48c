// The push-source classes of DirectShow's base classes, for filters that
// make their own media: CSource (a source filter that owns output pins) and
// CSourceStream (an output pin with a streaming thread that fills samples
// from an allocator and delivers them downstream), with CMediaType and the
// allocator and quality-control interfaces they use.
//
//   class MySource : public CSource { ... new MyPin(&hr, this) ... };
//   class MyPin : public CSourceStream {
//     HRESULT GetMediaType(int position, CMediaType* type) override;
//     HRESULT CheckMediaType(const CMediaType* type) override;
//     HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override;
//     HRESULT FillBuffer(IMediaSample* sample) override;
//   };
//
// A pin adds itself to its filter when constructed and removes itself when
// destroyed; the filter deletes the pins still left when it is destroyed.
// The filter's last Release destroys it.
//
// The streaming thread starts when the filter leaves the stopped state and
// is joined when it stops. Each pass takes a sample from the pin's
// allocator, calls FillBuffer and delivers the sample: S_OK delivers, S_FALSE
// ends the stream (end of stream downstream), a failure ends it and reports
// EC_ERRORABORT to the graph. Downstream filters pace the stream: Receive
// blocks as long as they need.
#pragma once

#include <w32/capture/capture_errors.h>
#include <w32/capture/filter.h>
#include <w32/capture/graph.h>
#include <w32/capture/video_info.h>
#include <w32/com/com_object.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

W32_DEFINE_GUID(IID_IMemAllocator, 0x56a8689c, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IQualityControl, 0x56a868a5, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf,
                0x0b, 0xa7, 0x70);

// Buffers of one size handed out as samples. GetBuffer waits for a free
// buffer; a sample goes back to the allocator with its last Release.
struct IMemAllocator : IUnknown {
  // Not while committed with samples out (VFW_E_BUFFERS_OUTSTANDING).
  STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) PURE;
  STDMETHOD(GetProperties)(ALLOCATOR_PROPERTIES* properties) PURE;
  STDMETHOD(Commit)() PURE;
  // Wakes every waiting GetBuffer (VFW_E_NOT_COMMITTED).
  STDMETHOD(Decommit)() PURE;
  // flags: AM_GBF_NOWAIT answers VFW_E_TIMEOUT instead of waiting.
  STDMETHOD(GetBuffer)(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                       DWORD flags) PURE;
  STDMETHOD(ReleaseBuffer)(IMediaSample* sample) PURE;

 protected:
  ~IMemAllocator() = default;
};
#define AM_GBF_NOWAIT 4
#define VFW_E_ALREADY_COMMITTED static_cast<HRESULT>(0x80040210u)
#define VFW_E_SIZENOTSET static_cast<HRESULT>(0x80040212u)
#define VFW_E_BUFFERS_OUTSTANDING static_cast<HRESULT>(0x80040214u)

enum QualityMessageType { Famine = 0, Flood = 1 };
struct Quality {
  QualityMessageType Type;
  LONG Proportion;  // 1000 = keep the rate
  REFERENCE_TIME Late;
  REFERENCE_TIME TimeStamp;
};

struct IQualityControl : IUnknown {
  STDMETHOD(Notify)(IBaseFilter* self, Quality quality) PURE;
  STDMETHOD(SetSink)(IQualityControl* sink) PURE;

 protected:
  ~IQualityControl() = default;
};

W32_DECLARE_IID(IMemAllocator, IID_IMemAllocator);
W32_DECLARE_IID(IQualityControl, IID_IQualityControl);

// An AM_MEDIA_TYPE that owns its format block (task memory) and takes a
// reference on pUnk.
class W32API CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* majortype);
  CMediaType(const AM_MEDIA_TYPE& type, HRESULT* hr = nullptr);
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const CMediaType& other);
  CMediaType& operator=(const AM_MEDIA_TYPE& other);
  ~CMediaType();

  // Same major, sub and format type and the same format bytes.
  bool operator==(const CMediaType& other) const;
  bool operator!=(const CMediaType& other) const { return !(*this == other); }
  HRESULT Set(const CMediaType& other);
  HRESULT Set(const AM_MEDIA_TYPE& other);
  // A major type is set.
  BOOL IsValid() const;

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // A new zeroed block of `length` bytes (null when out of memory).
  BYTE* AllocFormatBuffer(ULONG length);
  // Keeps the old bytes that fit.
  BYTE* ReallocFormatBuffer(ULONG length);
  BOOL SetFormat(const BYTE* format, ULONG length);
  void ResetFormatBuffer();

  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  void SetSampleSize(ULONG size);
  void SetVariableSize() { bFixedSizeSamples = FALSE; }
  ULONG GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }
  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  // Empties the type (fixed-size samples of size 1, as DirectShow starts).
  void InitMediaType();

 private:
  void Clear();
};

class CSourceStream;

class W32API CSource : public w32::ComObject<IBaseFilter> {
 public:
  // `outer` must be null: the filter cannot be aggregated. `hr` is left as
  // it is (there is nothing that can fail).
  CSource(LPCWSTR objectName, IUnknown* outer, REFCLSID clsid, HRESULT* hr);
  CSource(LPCWSTR objectName, IUnknown* outer, REFCLSID clsid);
  ~CSource() override;

  // IPersist, IMediaFilter
  STDMETHODIMP GetClassID(CLSID* clsid) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

  int GetPinCount();
  CSourceStream* GetPin(int index);
  // Called by the pins themselves.
  HRESULT AddPin(CSourceStream* pin);
  HRESULT RemovePin(CSourceStream* pin);

  // Guards the filter's state and its pins' connections; a pin's
  // GetMediaType and CheckMediaType run under it.
  std::recursive_mutex* pStateLock() { return &stateLock_; }
  FILTER_STATE State() const;
  IFilterGraph* GetFilterGraph() const { return graph_; }
  // Tells the graph (when in one) about an event; any thread.
  HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);

 protected:
  void* QueryExtra(REFIID riid) override;

 private:
  const CLSID clsid_;
  std::recursive_mutex stateLock_;
  FILTER_STATE state_ = State_Stopped;
  std::vector<CSourceStream*> pins_;
  IFilterGraph* graph_ = nullptr;            // not referenced: the graph owns us
  std::atomic<IMediaEventSink*> eventSink_{nullptr};  // the graph's, likewise
  std::wstring name_;
};

class W32API CSourceStream : public IPin, public IQualityControl {
 public:
  CSourceStream(LPCWSTR objectName, HRESULT* hr, CSource* filter, LPCWSTR pinName);
  virtual ~CSourceStream();
  CSourceStream(const CSourceStream&) = delete;
  CSourceStream& operator=(const CSourceStream&) = delete;

  // IUnknown: the pin's own identity, its filter's reference count.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IPin (an output pin)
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

  // IQualityControl: messages from downstream. Not handled unless a pin
  // overrides Notify (E_NOTIMPL).
  STDMETHODIMP Notify(IBaseFilter* self, Quality quality) override;
  STDMETHODIMP SetSink(IQualityControl* sink) override;

  const std::wstring& Name() const { return name_; }
  BOOL IsConnected() const { return connected_ != nullptr; }
  // The connected input pin (not referenced), or null.
  IPin* GetConnected() const { return connected_; }

  // Called by the filter under its state lock: leave and enter the stopped
  // state (the streaming thread starts and ends here).
  virtual HRESULT Active();
  virtual HRESULT Inactive();

 protected:
  // The types the pin offers, best first; VFW_S_NO_MORE_ITEMS past the
  // last. The default offers the one type of GetMediaType(CMediaType*).
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  virtual HRESULT GetMediaType(CMediaType* type);
  // S_OK for a type the pin can deliver; the default accepts exactly the
  // types it offers.
  virtual HRESULT CheckMediaType(const CMediaType* type);
  // The agreed type, stored in m_mt.
  virtual HRESULT SetMediaType(const CMediaType* type);
  // Asks the allocator for buffers (allocator->SetProperties).
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  // Fills one sample on the streaming thread; S_FALSE ends the stream.
  virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
  // The streaming thread's start and end, and the moment before its first
  // pass; a failure of OnThreadCreate ends the thread at once.
  virtual HRESULT OnThreadCreate() { return S_OK; }
  virtual HRESULT OnThreadDestroy() { return S_OK; }
  virtual HRESULT OnThreadStartPlay() { return S_OK; }
  virtual HRESULT CompleteConnect(IPin* receivePin);
  virtual HRESULT BreakConnect();

  HRESULT Deliver(IMediaSample* sample);
  HRESULT DeliverEndOfStream();
  // Whether the streaming thread has been asked to end.
  bool StopRequested();

  CSource* const m_pFilter;
  CMediaType m_mt;  // the connection's type

 private:
  HRESULT TryConnect(IPin* receivePin, const CMediaType& type);
  HRESULT DecideAllocator();
  void ClearConnection();
  void StreamingLoop();

  const std::wstring name_;
  IPin* connected_ = nullptr;          // referenced while connected
  IMemInputPin* input_ = nullptr;      // the connected pin's, referenced
  IMemAllocator* allocator_ = nullptr; // ours, referenced while connected
  IQualityControl* qualitySink_ = nullptr;

  std::thread thread_;
  std::mutex threadLock_;
  bool stopRequested_ = false;
};
