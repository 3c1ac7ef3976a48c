/*
 * Records a display's pictures, with sound when an audio input is found, into an ASF file through
 * a DirectShow graph. Build makes the graph, adds the push source, has the capture builder create
 * the writer, settles the writer's profile, and only then connects the streams and runs. control_
 * marks a graph as built and decides whether Stop has anything to halt. A new Start, a failed
 * Start and the destructor all go through Stop, which takes the display from the pin before it
 * stops the graph and drops the pointers.
 */
#include "capture/record/recording_graph.h"

#include "capture/record/asf_video_profile.h"
#include "capture/record/message_pump.h"
#include "capture/record/push_source_video.h"

#include <w32/com.h>

namespace mvcam {

using w32::ComPtr;

namespace {

template <class T>
HRESULT CreateInstance(REFCLSID clsid, ComPtr<T>* out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, w32::IidOf<T>(),
                          reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
}

bool HasFriendlyName(IMoniker* moniker) {
  ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                    reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf()))))
    return false;
  VARIANT name;
  VariantInit(&name);
  // Only the success of the read counts; VariantClear then frees the string that came with it.
  bool found = SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr));
  VariantClear(&name);
  return found;
}

}  // namespace

ComPtr<IBaseFilter> FirstAudioInput() {
  ComPtr<ICreateDevEnum> devices;
  if (FAILED(CreateInstance(CLSID_SystemDeviceEnum, &devices))) return nullptr;
  ComPtr<IEnumMoniker> monikers;
  // An empty category answers S_FALSE with a null enumerator, which SUCCEEDED would let through,
  // hence the test against S_OK.
  if (devices->CreateClassEnumerator(CLSID_AudioInputDeviceCategory,
                                     monikers.ReleaseAndGetAddressOf(), 0) != S_OK ||
      !monikers)
    return nullptr;
  IMoniker* raw = nullptr;
  if (monikers->Next(1, &raw, nullptr) != S_OK) return nullptr;
  ComPtr<IMoniker> first;
  // Next hands over a reference that is already counted, so Attach takes it without adding
  // another.
  first.Attach(raw);
  if (!HasFriendlyName(first.Get())) return nullptr;
  ComPtr<IBaseFilter> filter;
  if (FAILED(first->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                 reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf()))))
    return nullptr;
  return filter;
}

RecordingGraph::~RecordingGraph() { Stop(); }

HRESULT RecordingGraph::Start(IRecordingFrames* display, const wchar_t* path, int width,
                              int height, int frameRate) {
  if (control_) Stop();
  HRESULT hr = Build(display, path, width, height, frameRate);
  // A half-built graph would keep its capture thread asking the display
  // for pictures: nothing of it stays.
  if (FAILED(hr)) Stop();
  return hr;
}

HRESULT RecordingGraph::Build(IRecordingFrames* display, const wchar_t* path, int width,
                              int height, int frameRate) {
  if (!path) return E_POINTER;
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  HRESULT hr = CreateInstance(CLSID_FilterGraph, &graph_);
  if (FAILED(hr)) return hr;
  hr = CreateInstance(CLSID_CaptureGraphBuilder2, &builder_);
  if (FAILED(hr)) return hr;
  hr = builder_->SetFiltergraph(graph_.Get());
  if (FAILED(hr)) return hr;
  // From here on a failure makes Stop take its full path, since it tests control_.
  hr = graph_.As(&control_);
  if (FAILED(hr)) return hr;

  HRESULT made = S_OK;
  ComPtr<CPushSourceVideo> source = w32::MakeComObject<CPushSourceVideo>(&made, frameRate, width, height);
  // source_ keeps the filter, and with it the raw pin_, alive after the local `source` goes.
  source_ = ComPtr<IBaseFilter>(static_cast<IBaseFilter*>(source.Get()));
  if (FAILED(made)) return made;
  pin_ = source->pin();
  // The pin can ask the display for pictures from here on, before the graph runs, so every failure
  // below has to end in Stop.
  pin_->SetDisplay(display);
  hr = graph_->AddFilter(source_.Get(), L"PushSourceVideo");
  if (FAILED(hr)) return hr;

  ComPtr<IBaseFilter> writer;
  hr = builder_->SetOutputFileName(&MEDIASUBTYPE_Asf, path, writer.ReleaseAndGetAddressOf(),
                                   nullptr);
  if (FAILED(hr)) return hr;
  ComPtr<IConfigAsfWriter> config;
  hr = writer.As(&config);
  if (FAILED(hr)) return hr;
  ComPtr<IWMProfile> profile;
  hr = config->GetCurrentProfile(profile.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;

  ComPtr<IBaseFilter> audio = FirstAudioInput();
  if (audio) {
    hr = graph_->AddFilter(audio.Get(), L"Audio Capture");
    if (FAILED(hr)) return hr;
    ComPtr<IBaseFilter> tee;
    CreateInstance(CLSID_InfTee, &tee);
    hr = graph_->AddFilter(tee.Get(), L"Infinite Pin Tee");
    if (FAILED(hr)) return hr;
    // The writer's input pins follow from its profile, so the size is settled before anything
    // connects to them.
    if (profile) {
      hr = ConfigureAsfVideoStream(profile.Get(), config.Get(), width, height);
      if (FAILED(hr)) return hr;
    }
    hr = builder_->RenderStream(nullptr, &MEDIATYPE_Audio, audio.Get(), tee.Get(), writer.Get());
    if (FAILED(hr)) return hr;
    hr = builder_->RenderStream(nullptr, &MEDIATYPE_Video, source_.Get(), nullptr, writer.Get());
    if (FAILED(hr)) return hr;
  } else {
    // The video stream takes the recording's size (not the screen's).
    if (profile) {
      hr = ConfigureAsfVideoOnly(profile.Get(), config.Get(), width, height);
      if (FAILED(hr)) return hr;
    }
    hr = builder_->RenderStream(nullptr, &MEDIATYPE_Video, source_.Get(), nullptr, writer.Get());
    if (FAILED(hr)) return hr;
  }
  // S_FALSE is possible here while filters are still changing state; Start does not treat it as a
  // failure.
  return control_->Run();
}

HRESULT RecordingGraph::Stop() {
  if (!control_) {
    // Build may have failed before control_ was set, and what it left in graph_ and builder_ still
    // has to go.
    Release();
    return S_FALSE;
  }
  // The pictures come from the display by messages to its window, which may
  // belong to this thread: it keeps answering while the pin lets go.
  PumpThreadMessages(50);
  CPushPinVideo* pin = pin_;
  // This comes before the control's Stop: a compose call may be waiting for this thread's window,
  // and the pump below answers it.
  if (pin) pin->SetDisplay(nullptr);
  PumpThreadMessages(50, [pin] { return pin && pin->ComposeInFlight(); });
  HRESULT hr = control_->Stop();
  Release();
  return hr;
}

void RecordingGraph::Release() {
  builder_ = nullptr;
  control_ = nullptr;
  graph_ = nullptr;
  // The filter owns the pin, so the raw pointer is cleared before source_ lets go.
  pin_ = nullptr;
  source_ = nullptr;
}

}  // namespace mvcam
