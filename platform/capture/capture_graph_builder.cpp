/*
 * Puts capture graphs together: it keeps one filter graph, finds pins by direction, category and
 * media type, and connects them in a chain from source to renderer. The graph is either given
 * through SetFiltergraph() or created by the first GetFiltergraph(), which SetOutputFileName()
 * also goes through. RenderStream() creates none, so one of these has to come first, and the
 * filters passed to it must already be in that graph. FindInterface() and FindPin() start from the
 * object passed in and do not use the stored graph.
 */
#include "capture/capture_graph_builder.h"

#include "capture/debug.h"
#include "capture/graph_walk.h"
#include "capture/make_com.h"
#include "capture/null_renderer.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>
#include <w32/com/runtime.h>

namespace w32 {
namespace capture {

// The graph can be set only once; one that GetFiltergraph() created counts too, so a later call
// gets E_UNEXPECTED.
STDMETHODIMP CaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph) {
  if (!graph) return E_POINTER;
  if (graph_) return E_UNEXPECTED;
  graph_ = ComPtr<IGraphBuilder>(graph);
  return S_OK;
}

STDMETHODIMP CaptureGraphBuilder::GetFiltergraph(IGraphBuilder** graph) {
  if (!graph) return E_POINTER;
  if (!graph_) {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder,
                                  reinterpret_cast<void**>(graph_.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) {
      *graph = nullptr;
      return hr;
    }
  }
  return graph_.CopyTo(graph);
}

bool CaptureGraphBuilder::InGraph(IBaseFilter* filter) const {
  FILTER_INFO info;
  if (!filter || FAILED(filter->QueryFilterInfo(&info))) return false;
  bool in = info.pGraph && graph_ &&
            static_cast<IFilterGraph*>(graph_.Get()) == info.pGraph;
  if (!in && info.pGraph && graph_) {
    // Compare identities: the graph may hand out another interface pointer.
    ComPtr<IUnknown> a, b;
    info.pGraph->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.ReleaseAndGetAddressOf()));
    graph_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.ReleaseAndGetAddressOf()));
    in = a && a == b;
  }
  // QueryFilterInfo() hands pGraph over with a reference, which is owed back whatever the
  // comparison found.
  if (info.pGraph) info.pGraph->Release();
  return in;
}

STDMETHODIMP CaptureGraphBuilder::SetOutputFileName(const GUID* type, LPCOLESTR file,
                                                    IBaseFilter** multiplexer,
                                                    IFileSinkFilter** sink) {
  if (multiplexer) *multiplexer = nullptr;
  if (sink) *sink = nullptr;
  if (!type || !file || !multiplexer) return E_POINTER;
  if (!IsEqualGUID(*type, MEDIASUBTYPE_Asf)) {
    FIXME("only ASF files have a writer");
    return E_NOTIMPL;
  }
  ComPtr<IGraphBuilder> graph;
  HRESULT hr = GetFiltergraph(graph.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IBaseFilter> writer;
  hr = CoCreateInstance(CLSID_WMAsfWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        reinterpret_cast<void**>(writer.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  ComPtr<IFileSinkFilter> fileSink;
  hr = writer->QueryInterface(IID_IFileSinkFilter,
                              reinterpret_cast<void**>(fileSink.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  // The writer joins the graph before it gets its file name, so a refused name has to take it out
  // again; otherwise a writer without a file would stay behind.
  hr = graph->AddFilter(writer.Get(), L"WM ASF Writer");
  if (FAILED(hr)) return hr;
  hr = fileSink->SetFileName(file, nullptr);
  if (FAILED(hr)) {
    graph->RemoveFilter(writer.Get());
    return hr;
  }
  *multiplexer = writer.Detach();
  if (sink) *sink = fileSink.Detach();
  return S_OK;
}

namespace {

// Asks the filter first, then its pins in turn. The callback returns false at the first hit to end
// the walk; a second hit would overwrite *object and lose a reference.
HRESULT AskFilterAndPins(IBaseFilter* filter, REFIID riid, void** object) {
  if (SUCCEEDED(filter->QueryInterface(riid, object))) return S_OK;
  HRESULT hr = E_NOINTERFACE;
  ForEachPin(filter, [&](const ComPtr<IPin>& pin) {
    if (SUCCEEDED(pin->QueryInterface(riid, object))) hr = S_OK;
    return hr != S_OK;
  });
  return hr;
}

}  // namespace

STDMETHODIMP CaptureGraphBuilder::FindInterface(const GUID* category, const GUID* type,
                                                IBaseFilter* filter, REFIID riid, void** object) {
  if (!filter || !object) return E_POINTER;
  *object = nullptr;
  const bool up = category && IsEqualGUID(*category, LOOK_UPSTREAM_ONLY);
  const bool down = category && IsEqualGUID(*category, LOOK_DOWNSTREAM_ONLY);
  // A real pin category narrows the search to one matching output pin, connected or not; neither
  // the filter itself nor its neighbours are asked.
  if (category && !up && !down) {
    ComPtr<IPin> pin = FindFilterPin(filter, PINDIR_OUTPUT, category, type, false, 0);
    if (!pin) return E_NOINTERFACE;
    return pin->QueryInterface(riid, object);
  }
  if (SUCCEEDED(AskFilterAndPins(filter, riid, object))) return S_OK;
  // With no category both directions are searched, downstream first, so a match there wins over
  // one upstream.
  if (!up) {
    for (ComPtr<IBaseFilter>& f : ReachableFilters(filter, PINDIR_OUTPUT))
      if (SUCCEEDED(AskFilterAndPins(f.Get(), riid, object))) return S_OK;
  }
  if (!down) {
    for (ComPtr<IBaseFilter>& f : ReachableFilters(filter, PINDIR_INPUT))
      if (SUCCEEDED(AskFilterAndPins(f.Get(), riid, object))) return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP CaptureGraphBuilder::RenderStream(const GUID* category, const GUID* type,
                                               IUnknown* source, IBaseFilter* intermediate,
                                               IBaseFilter* renderer) {
  if (!source) return E_POINTER;
  if (!graph_) return E_UNEXPECTED;
  HRESULT result = S_OK;
  ComPtr<IPin> pin;
  // `source` may be a pin or a filter. A pin is used as given and `category` then plays no part; a
  // filter is searched for an unconnected output pin.
  if (FAILED(source->QueryInterface(IID_IPin, reinterpret_cast<void**>(pin.ReleaseAndGetAddressOf())))) {
    ComPtr<IBaseFilter> filter;
    if (FAILED(source->QueryInterface(IID_IBaseFilter,
                                      reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf()))))
      return E_NOINTERFACE;
    if (!InGraph(filter.Get())) return VFW_E_NOT_IN_GRAPH;
    pin = FindFilterPin(filter.Get(), PINDIR_OUTPUT, category, type, true, 0);
    if (!pin && category && IsEqualGUID(*category, PIN_CATEGORY_PREVIEW)) {
      // Without a free preview pin a capture pin is used. VFW_S_NOPREVIEWPIN is a success code,
      // kept in `result` until the end, so the caller can tell that this happened.
      pin = FindFilterPin(filter.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, type, true, 0);
      result = VFW_S_NOPREVIEWPIN;
    }
    if (!pin) return E_FAIL;
  } else if (PinConnected(pin.Get())) {
    return VFW_E_ALREADY_CONNECTED;
  }
  if ((intermediate && !InGraph(intermediate)) || (renderer && !InGraph(renderer)))
    return VFW_E_NOT_IN_GRAPH;

  // Only the major type is constrained; fields left as GUID_NULL act as wildcards, and with a null
  // `type` the major type is open too.
  AM_MEDIA_TYPE partial{};
  if (type) partial.majortype = *type;
  ComPtr<IPin> current = pin;
  if (intermediate) {
    ComPtr<IPin> in = FindFilterPin(intermediate, PINDIR_INPUT, nullptr, nullptr, true, 0);
    if (!in) return E_FAIL;
    HRESULT hr = graph_->ConnectDirect(current.Get(), in.Get(), &partial);
    if (FAILED(hr)) return hr;
    current = FindFilterPin(intermediate, PINDIR_OUTPUT, nullptr, nullptr, true, 0);
    // A filter with no free output, such as a file writer, may end the chain, but not when a
    // renderer was to follow it.
    if (!current) return renderer ? E_FAIL : result;
  }
  ComPtr<IBaseFilter> sink(renderer);
  // With no renderer given, the stream ends in a NullRenderer made here. It has to be in the graph
  // before ConnectDirect() can join its pin.
  if (!sink) {
    sink = MakeInterface<IBaseFilter, NullRenderer>();
    HRESULT hr = graph_->AddFilter(sink.Get(), L"Video Renderer");
    if (FAILED(hr)) return hr;
  }
  ComPtr<IPin> in = FindFilterPin(sink.Get(), PINDIR_INPUT, nullptr, nullptr, true, 0);
  if (!in) return E_FAIL;
  // The requested type applies to the first link alone: an intermediate may put out another type
  // than it takes in.
  HRESULT hr = graph_->ConnectDirect(current.Get(), in.Get(), intermediate ? nullptr : &partial);
  if (FAILED(hr)) {
    // Only a sink added here is removed; the caller's own renderer stays in the graph.
    if (!renderer) graph_->RemoveFilter(sink.Get());
    return hr;
  }
  return result;
}

STDMETHODIMP CaptureGraphBuilder::ControlStream(const GUID*, const GUID*, IBaseFilter*,
                                                REFERENCE_TIME*, REFERENCE_TIME*, WORD, WORD) {
  FIXME("stream control by time");
  return E_NOTIMPL;
}

STDMETHODIMP CaptureGraphBuilder::AllocCapFile(LPCOLESTR, DWORDLONG) { return E_NOTIMPL; }

STDMETHODIMP CaptureGraphBuilder::CopyCaptureFile(LPOLESTR, LPOLESTR, int, IUnknown*) {
  return E_NOTIMPL;
}

STDMETHODIMP CaptureGraphBuilder::FindPin(IUnknown* source, PIN_DIRECTION direction,
                                          const GUID* category, const GUID* type,
                                          BOOL unconnected, int index, IPin** pin) {
  if (!source || !pin) return E_POINTER;
  *pin = nullptr;
  ComPtr<IPin> asPin;
  if (SUCCEEDED(source->QueryInterface(IID_IPin,
                                       reinterpret_cast<void**>(asPin.ReleaseAndGetAddressOf())))) {
    PIN_DIRECTION dir;
    GUID have;
    // A pin is treated as a list of one, so only index 0 can match. Each condition given must
    // hold, while a null category, a null type or a false `unconnected` skips its test.
    bool fits = index == 0 && SUCCEEDED(asPin->QueryDirection(&dir)) && dir == direction &&
                (!category || (PinCategory(asPin.Get(), &have) && IsEqualGUID(have, *category))) &&
                (!type || PinCarries(asPin.Get(), *type)) &&
                (!unconnected || !PinConnected(asPin.Get()));
    if (!fits) return E_FAIL;
    *pin = asPin.Detach();
    return S_OK;
  }
  ComPtr<IBaseFilter> filter;
  if (FAILED(source->QueryInterface(IID_IBaseFilter,
                                    reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf()))))
    return E_NOINTERFACE;
  ComPtr<IPin> found =
      FindFilterPin(filter.Get(), direction, category, type, unconnected != FALSE, index);
  if (!found) return E_FAIL;
  *pin = found.Detach();
  return S_OK;
}

}  // namespace capture
}  // namespace w32
