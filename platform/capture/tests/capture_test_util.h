// Helpers of the capture layer's tests: a description file of virtual
// cameras for the scope of a test, COM for the test's thread, a graph that
// runs one camera through a sample grabber, and a callback that keeps the
// frames it is shown.
#pragma once

#include <w32/com.h>
#include <w32/dshow.h>
#include <w32/error.h>
#include <w32/sync.h>

#include <ck_test/com.h>
#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace capturetest {

using CameraFile = ck_test::VirtualCameraFile;

using ck_test::ComScope;
using ck_test::Create;

// The monikers of the video devices listed now (empty when none).
inline std::vector<w32::ComPtr<IMoniker>> VideoMonikers() {
  std::vector<w32::ComPtr<IMoniker>> result;
  auto devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum);
  w32::ComPtr<IEnumMoniker> monikers;
  // An empty category gives S_FALSE, which is a success code, and a null enumerator. Comparing
  // with S_OK catches that case; a FAILED check would let the loop below call through null.
  if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                     monikers.ReleaseAndGetAddressOf(), 0) != S_OK)
    return result;
  IMoniker* raw = nullptr;
  // The count of fetched items may be null only because one item is asked for at a time.
  while (monikers->Next(1, &raw, nullptr) == S_OK) {
    w32::ComPtr<IMoniker> m;
    // Next hands over a reference that the caller owns. Attach takes it without adding another, so
    // the moniker isn't leaked.
    m.Attach(raw);
    result.push_back(m);
  }
  return result;
}

// A failed bind, a missing property and a value that isn't a string all give an empty text, so
// callers can't tell these cases apart.
inline std::wstring ReadProperty(IMoniker* moniker, const wchar_t* name) {
  w32::ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                    reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf()))))
    return L"";
  VARIANT v;
  // The variant must be set to empty before Read, so that clearing it is valid even when Read
  // fails and writes nothing.
  VariantInit(&v);
  std::wstring text;
  // The text is copied here because VariantClear frees the string that the variant owns.
  if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR) text = v.bstrVal;
  VariantClear(&v);
  return text;
}

// The devices are listed anew on each call, so an index can mean another camera once a device has
// left the list. An index past the end gives a null filter and E_FAIL; otherwise `result` gets the
// code of the bind itself.
inline w32::ComPtr<IBaseFilter> BindCamera(size_t index = 0, HRESULT* result = nullptr) {
  w32::ComPtr<IBaseFilter> filter;
  auto monikers = VideoMonikers();
  if (index >= monikers.size()) {
    if (result) *result = E_FAIL;
    return filter;
  }
  HRESULT hr = monikers[index]->BindToObject(
      nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf()));
  if (result) *result = hr;
  return filter;
}

// One frame as a grabber callback saw it.
struct Frame {
  double time = 0;
  std::vector<BYTE> bytes;
};

// Keeps every buffer it is shown; waits for a number of them.
class FrameCollector : public w32::ComObject<ISampleGrabberCB> {
 public:
  // Not used by GrabGraph, which asks the grabber for BufferCB.
  STDMETHODIMP SampleCB(double, IMediaSample*) override { return S_OK; }
  // Called on the streaming thread while the test's thread reads. The bytes are copied because the
  // buffer belongs to the sample and may be reused once the call returns.
  STDMETHODIMP BufferCB(double time, BYTE* buffer, LONG length) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      frames_.push_back({time, std::vector<BYTE>(buffer, buffer + length)});
    }
    // Notified after the lock is released, so a woken waiter doesn't block on it straight away.
    arrived_.notify_all();
    return S_OK;
  }
  // Counts all frames since the collector was made, not new ones: with 3 already kept, WaitFor(3)
  // returns at once, and waiting for two more takes count() + 2. Returns false when the time runs
  // out.
  bool WaitFor(size_t count, int milliseconds = 5000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return frames_.size() >= count; });
  }
  // Returns a copy, so a test can look through the frames while more arrive.
  std::vector<Frame> frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Frame> frames_;
};

// camera -> sample grabber -> null renderer for one pin category.
struct GrabGraph {
  w32::ComPtr<IGraphBuilder> graph;
  w32::ComPtr<ICaptureGraphBuilder2> builder;
  w32::ComPtr<IBaseFilter> camera;
  w32::ComPtr<IBaseFilter> grabberFilter;
  w32::ComPtr<ISampleGrabber> grabber;
  w32::ComPtr<IBaseFilter> renderer;
  w32::ComPtr<IMediaControl> control;
  w32::ComPtr<IMediaEventEx> events;
  w32::ComPtr<FrameCollector> frames = w32::MakeComObject<FrameCollector>();

  // Adds the camera and the filters; the stream is wired by Render.
  HRESULT Build(w32::ComPtr<IBaseFilter> cameraFilter) {
    camera = cameraFilter;
    graph = Create<IGraphBuilder>(CLSID_FilterGraph);
    builder = Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2);
    grabberFilter = Create<IBaseFilter>(CLSID_SampleGrabber);
    renderer = Create<IBaseFilter>(CLSID_NullRenderer);
    // The builder must know its graph before Render or StreamConfig can use it.
    HRESULT hr = builder->SetFiltergraph(graph.Get());
    if (FAILED(hr)) return hr;
    // Control and events are further interfaces of the same graph object, so they stay null if
    // Build returns before this point.
    graph.As(&control);
    graph.As(&events);
    grabberFilter.As(&grabber);
    // The filters must be in the graph before Render asks the builder to connect them.
    if (FAILED(hr = graph->AddFilter(camera.Get(), L"Capture Filter"))) return hr;
    if (FAILED(hr = graph->AddFilter(grabberFilter.Get(), L"Grabber"))) return hr;
    if (FAILED(hr = graph->AddFilter(renderer.Get(), L"Renderer"))) return hr;
    // The 1 selects BufferCB; 0 would select SampleCB, which keeps nothing.
    grabber->SetCallback(frames.Get(), 1);
    return S_OK;
  }

  // RenderStream has success codes besides S_OK, so callers test the result with SUCCEEDED.
  HRESULT Render(const GUID& category) {
    return builder->RenderStream(&category, &MEDIATYPE_Video, camera.Get(), grabberFilter.Get(),
                                 renderer.Get());
  }

  // The result code is dropped, as a null pointer already tells the caller that no pin of this
  // category offers the interface.
  w32::ComPtr<IAMStreamConfig> StreamConfig(const GUID& category) {
    w32::ComPtr<IAMStreamConfig> config;
    builder->FindInterface(&category, &MEDIATYPE_Video, camera.Get(), IID_IAMStreamConfig,
                           reinterpret_cast<void**>(config.ReleaseAndGetAddressOf()));
    return config;
  }

  // Sets the capability whose subtype and size match.
  HRESULT SetFormat(const GUID& category, const GUID& subtype, LONG width, LONG height,
                    REFERENCE_TIME interval = 0) {
    auto config = StreamConfig(category);
    if (!config) return E_NOINTERFACE;
    int count = 0, size = 0;
    config->GetNumberOfCapabilities(&count, &size);
    for (int i = 0; i < count; ++i) {
      AM_MEDIA_TYPE* type = nullptr;
      // GetStreamCaps needs somewhere to put the capabilities, though only the media type is used
      // here.
      VIDEO_STREAM_CONFIG_CAPS caps;
      if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
      auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
      // S_FALSE marks a capability that didn't match. A match replaces it with the result of
      // SetFormat, and that is returned even when it is a failure, without trying further entries.
      HRESULT hr = S_FALSE;
      if (IsEqualGUID(type->subtype, subtype) && info->bmiHeader.biWidth == width &&
          info->bmiHeader.biHeight == height) {
        // An interval of 0 leaves the capability's own frame interval in place.
        if (interval) info->AvgTimePerFrame = interval;
        hr = config->SetFormat(type);
      }
      // The media type and its format block are the caller's to free on each pass, so this comes
      // before the return.
      DeleteMediaType(type);
      if (hr != S_FALSE) return hr;
    }
    return VFW_E_NOT_FOUND;
  }

  // The graph is stopped first so that no more frames are delivered, then the grabber lets go of
  // the collector. Both pointers are checked because Build may never have run, or may have failed
  // before setting them.
  ~GrabGraph() {
    if (control) control->Stop();
    if (grabber) grabber->SetCallback(nullptr, 1);
  }
};

}  // namespace capturetest
