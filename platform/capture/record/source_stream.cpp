// CSourceStream: the output pin of the push-source classes, with its
// connection, its allocator and its streaming thread.
#include "capture/com_enum.h"
#include "capture/debug.h"
#include "capture/media_type_util.h"
#include "capture/object_info.h"
#include "capture/record/mem_allocator.h"
#include "capture/type_search.h"

#include <w32/capture/source_filter.h>

#include <cstring>

using Guard = std::lock_guard<std::recursive_mutex>;
using w32::ComPtr;

// Adds itself to the filter's pin list. `hr` is written only on failure, so the caller has to
// initialize it.
CSourceStream::CSourceStream(LPCWSTR, HRESULT* hr, CSource* filter, LPCWSTR pinName)
    : m_pFilter(filter), name_(pinName ? pinName : L"") {
  HRESULT added = filter ? filter->AddPin(this) : E_POINTER;
  if (FAILED(added) && hr) *hr = added;
}

CSourceStream::~CSourceStream() {
  // The graph stops a filter before it lets go of it, so the thread has
  // normally ended; a filter destroyed while running still must not leave
  // one behind.
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(threadLock_);
      stopRequested_ = true;
    }
    // Makes a GetBuffer that waits for a free sample fail, so that the loop ends and the join can
    // return.
    if (allocator_) allocator_->Decommit();
    thread_.join();
  }
  ClearConnection();
  if (m_pFilter) m_pFilter->RemovePin(this);
}

STDMETHODIMP CSourceStream::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin))
    *object = static_cast<IPin*>(this);
  else if (IsEqualIID(riid, IID_IQualityControl))
    *object = static_cast<IQualityControl*>(this);
  if (!*object) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// The pin has no count of its own: a reference to it keeps the filter alive, and the filter's
// destructor deletes the pin.
STDMETHODIMP_(ULONG) CSourceStream::AddRef() { return m_pFilter->AddRef(); }
STDMETHODIMP_(ULONG) CSourceStream::Release() { return m_pFilter->Release(); }

// Offers a single type, the one from the overload without a position. A derived class with several
// types overrides this one instead.
HRESULT CSourceStream::GetMediaType(int position, CMediaType* type) {
  if (!type) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return GetMediaType(type);
}

// Reached only when a derived class overrides neither overload.
HRESULT CSourceStream::GetMediaType(CMediaType*) { return E_UNEXPECTED; }

HRESULT CSourceStream::CheckMediaType(const CMediaType* type) {
  if (!type) return E_POINTER;
  for (int i = 0;; ++i) {
    CMediaType offered;
    // Compared with S_OK because VFW_S_NO_MORE_ITEMS is a success code; a SUCCEEDED test would
    // never end the loop.
    if (GetMediaType(i, &offered) != S_OK) break;
    if (offered == *type) return S_OK;
  }
  return E_FAIL;
}

HRESULT CSourceStream::SetMediaType(const CMediaType* type) {
  if (!type) return E_POINTER;
  return m_mt.Set(*type);
}

HRESULT CSourceStream::CompleteConnect(IPin*) { return S_OK; }
HRESULT CSourceStream::BreakConnect() { return S_OK; }

// Also cleans up after a connection that failed half way, hence the null tests. The allocator is
// decommitted before its reference goes.
void CSourceStream::ClearConnection() {
  if (allocator_) {
    allocator_->Decommit();
    allocator_->Release();
    allocator_ = nullptr;
  }
  if (input_) {
    input_->Release();
    input_ = nullptr;
  }
  if (connected_) {
    connected_->Release();
    connected_ = nullptr;
  }
  // The format block has to be freed first, since InitMediaType zeroes the pointer to it.
  m_mt.ResetFormatBuffer();
  m_mt.InitMediaType();
}

// The input pin's own allocator when it has one that takes our sizes,
// else ours.
HRESULT CSourceStream::DecideAllocator() {
  ALLOCATOR_PROPERTIES wanted{};
  // The result is ignored: an input pin without requirements leaves the zeros, and the alignment
  // is then raised to 1.
  input_->GetAllocatorRequirements(&wanted);
  if (wanted.cbAlign == 0) wanted.cbAlign = 1;

  ComPtr<IMemAllocator> offered;
  if (SUCCEEDED(input_->GetAllocator(offered.ReleaseAndGetAddressOf())) && offered) {
    // Each attempt starts from a fresh copy, because DecideBufferSize may change the request it is
    // given.
    ALLOCATOR_PROPERTIES request = wanted;
    if (SUCCEEDED(DecideBufferSize(offered.Get(), &request)) &&
        SUCCEEDED(input_->NotifyAllocator(offered.Get(), FALSE))) {
      // Detach moves the reference into allocator_, where ClearConnection releases it.
      allocator_ = offered.Detach();
      return S_OK;
    }
  }
  ComPtr<IMemAllocator> own;
  own.Attach(w32::MakeComObject<w32::capture::MemAllocator>().Detach());
  ALLOCATOR_PROPERTIES request = wanted;
  HRESULT hr = DecideBufferSize(own.Get(), &request);
  if (FAILED(hr)) return hr;
  hr = input_->NotifyAllocator(own.Get(), FALSE);
  if (FAILED(hr)) return hr;
  allocator_ = own.Detach();
  return S_OK;
}

HRESULT CSourceStream::TryConnect(IPin* receivePin, const CMediaType& type) {
  if (CheckMediaType(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  HRESULT hr = SetMediaType(&type);
  if (FAILED(hr)) return hr;
  // Type and peer are in place before ReceiveConnection, so the input pin can already ask this pin
  // about the connection during that call.
  connected_ = receivePin;
  connected_->AddRef();
  hr = receivePin->ReceiveConnection(this, &type);
  if (FAILED(hr)) {
    // The peer refused and holds no connection, so only this side is undone; after the later steps
    // the peer has to be disconnected too.
    ClearConnection();
    return hr;
  }
  hr = receivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
  if (SUCCEEDED(hr)) hr = DecideAllocator();
  if (SUCCEEDED(hr)) hr = CompleteConnect(receivePin);
  if (FAILED(hr)) {
    receivePin->Disconnect();
    ClearConnection();
    return hr;
  }
  return S_OK;
}

STDMETHODIMP CSourceStream::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  // Held for the whole negotiation, so the filter can't leave Stopped while the pin is half
  // connected.
  Guard lock(*m_pFilter->pStateLock());
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (m_pFilter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION theirs;
  if (FAILED(receivePin->QueryDirection(&theirs)) || theirs != PINDIR_INPUT)
    return VFW_E_INVALID_DIRECTION;

  // A complete type with a format is tried as it stands, without a search. Otherwise `type` just
  // guides the search, with this pin's own types among the candidates.
  if (type && w32::capture::MediaTypeComplete(*type) && !IsEqualGUID(type->formattype, GUID_NULL))
    return TryConnect(receivePin, CMediaType(*type));
  return w32::capture::SearchConnectionType<CMediaType>(
      receivePin, type, [this](int i, CMediaType* t) { return GetMediaType(i, t); },
      [this, receivePin](const CMediaType& t) { return TryConnect(receivePin, t); });
}

STDMETHODIMP CSourceStream::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  return VFW_E_INVALID_DIRECTION;
}

STDMETHODIMP CSourceStream::Disconnect() {
  Guard lock(*m_pFilter->pStateLock());
  // The streaming thread reads the peer, input and allocator without the state lock; that works
  // because they change only while the filter is stopped.
  if (m_pFilter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!connected_) return S_FALSE;
  BreakConnect();
  ClearConnection();
  return S_OK;
}

STDMETHODIMP CSourceStream::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  Guard lock(*m_pFilter->pStateLock());
  *pin = connected_;
  if (!connected_) return VFW_E_NOT_CONNECTED;
  connected_->AddRef();
  return S_OK;
}

STDMETHODIMP CSourceStream::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  Guard lock(*m_pFilter->pStateLock());
  if (!connected_) {
    std::memset(type, 0, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_mt);
}

STDMETHODIMP CSourceStream::QueryPinInfo(PIN_INFO* info) {
  return w32::capture::FillPinInfo(info, m_pFilter, PINDIR_OUTPUT, name_);
}

STDMETHODIMP CSourceStream::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = PINDIR_OUTPUT;
  return S_OK;
}

STDMETHODIMP CSourceStream::QueryId(LPWSTR* id) { return w32::capture::CopyPinId(name_, id); }

STDMETHODIMP CSourceStream::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  Guard lock(*m_pFilter->pStateLock());
  // Wrapped because CheckMediaType compares CMediaType objects; the wrapper owns its copy of the
  // format.
  CMediaType asked(*type);
  return CheckMediaType(&asked) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CSourceStream::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  std::vector<w32::capture::MediaType> list;
  {
    Guard lock(*m_pFilter->pStateLock());
    for (int i = 0;; ++i) {
      CMediaType t;
      if (GetMediaType(i, &t) != S_OK) break;
      list.emplace_back(t);
    }
  }
  *types = w32::MakeComObject<w32::capture::MediaTypeEnum>(std::move(list)).Detach();
  return S_OK;
}

STDMETHODIMP CSourceStream::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
// Stream notices travel downstream only: an output pin takes none.
STDMETHODIMP CSourceStream::EndOfStream() { return E_UNEXPECTED; }
STDMETHODIMP CSourceStream::BeginFlush() { return E_UNEXPECTED; }
STDMETHODIMP CSourceStream::EndFlush() { return E_UNEXPECTED; }
STDMETHODIMP CSourceStream::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

STDMETHODIMP CSourceStream::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

STDMETHODIMP CSourceStream::SetSink(IQualityControl* sink) {
  qualitySink_ = sink;
  return S_OK;
}

HRESULT CSourceStream::Deliver(IMediaSample* sample) {
  if (!input_) return VFW_E_NOT_CONNECTED;
  return input_->Receive(sample);
}

HRESULT CSourceStream::DeliverEndOfStream() {
  if (!connected_) return VFW_E_NOT_CONNECTED;
  return connected_->EndOfStream();
}

bool CSourceStream::StopRequested() {
  std::lock_guard<std::mutex> lock(threadLock_);
  return stopRequested_;
}

HRESULT CSourceStream::Active() {
  // An unconnected pin has nothing to stream, and that isn't a failure.
  if (!connected_ || !allocator_) return S_OK;
  // A thread that ended by itself, for example at the end of the stream, stays joinable until
  // Inactive joins it.
  if (thread_.joinable()) return S_OK;
  // Comes before the thread starts, because the loop asks for a buffer at once and an uncommitted
  // allocator would end it.
  HRESULT hr = allocator_->Commit();
  if (FAILED(hr)) return hr;
  {
    std::lock_guard<std::mutex> lock(threadLock_);
    // Left over from the last stop, the flag would end the new loop before its first sample.
    stopRequested_ = false;
  }
  thread_ = std::thread(&CSourceStream::StreamingLoop, this);
  return S_OK;
}

HRESULT CSourceStream::Inactive() {
  // No thread was started, so only the allocator needs closing.
  if (!thread_.joinable()) {
    if (allocator_) allocator_->Decommit();
    return S_OK;
  }
  {
    std::lock_guard<std::mutex> lock(threadLock_);
    // Set before the wake-ups below, so that the loop sees it as soon as a wait returns.
    stopRequested_ = true;
  }
  // Wake the thread wherever it waits: for a buffer, or downstream.
  if (allocator_) allocator_->Decommit();
  if (connected_) connected_->BeginFlush();
  thread_.join();
  // Flushing ends only after the join, when no late sample can follow it downstream.
  if (connected_) connected_->EndFlush();
  return S_OK;
}

// The thread's body: take a buffer, let the derived class fill it, deliver it, until a stop, a
// refusal downstream, the end of the data or an error.
void CSourceStream::StreamingLoop() {
  HRESULT hr = OnThreadCreate();
  if (SUCCEEDED(hr)) {
    OnThreadStartPlay();
    while (!StopRequested()) {
      IMediaSample* sample = nullptr;
      hr = allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
      if (FAILED(hr)) break;  // decommitted: the filter stops
      hr = FillBuffer(sample);
      // Only S_OK means that there is a sample to send. A success code such as S_FALSE ends the
      // stream normally, while a failure ends it and is also reported to the graph.
      if (hr == S_OK) {
        hr = Deliver(sample);
        // Gives up the loop's reference; the buffer returns to the pool once downstream has let go
        // of it as well.
        sample->Release();
        // S_FALSE counts as a refusal too. No end of stream is sent then, as the receiver has
        // already declined further data.
        if (hr != S_OK) {
          TRACE("pin %ls: downstream took no more (0x%08x)", name_.c_str(),
                static_cast<unsigned>(hr));
          break;
        }
        continue;
      }
      sample->Release();
      // Sent on failure too, so that downstream doesn't wait for samples that won't come.
      DeliverEndOfStream();
      if (FAILED(hr)) {
        ERR("pin %ls: filling a sample failed 0x%08x", name_.c_str(), static_cast<unsigned>(hr));
        m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
      }
      break;
    }
  }
  // Runs even when OnThreadCreate failed, so an override has to cope with a setup that was only
  // partly done.
  OnThreadDestroy();
}
