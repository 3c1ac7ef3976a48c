/*
 * Lists the video inputs that DirectShow knows and streams frames from one of them to a caller's
 * function. Open builds a filter graph of camera, sample grabber and null renderer, and sets the
 * first capability that fits the request. From then on the grabber hands each buffer to a
 * FrameConverter, which passes bottom-up BGR to the sink. A camera's index is its place in the
 * device enumeration, the same for listing and opening as long as the devices don't change. The
 * graph is kept only once it runs, and Close takes it down again.
 */
#include "camera_feed.h"

#include <w32/com.h>
#include <w32/dshow.h>
#include <w32/unicode.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <cstring>

namespace standin {
namespace {

// Enters COM once per thread and stays: a thread_local with a destructor
// would pin this library in memory until the thread ends, so unloading it
// (and with it the state of its cameras) would silently do nothing.
void EnsureCom() {
  thread_local bool entered = false;
  // After a failure the flag stays false, so the next call on this thread tries again.
  if (!entered) entered = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

template <class T>
HRESULT Create(REFCLSID clsid, w32::ComPtr<T>* out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, w32::IidOf<T>(),
                          reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
}

// An empty name marks a format that can't be converted, and both ListCameras and Open skip those.
// FrameConverter::Convert chooses its path by these same names.
std::string TypeName(const GUID& subtype) {
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2)) return "YUY2";
  if (IsEqualGUID(subtype, MEDIASUBTYPE_MJPG)) return "MJPG";
  if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24)) return "RGB24";
  return "";
}

// The format block is cast only after its kind and length have been checked. The result points
// into the media type, so it ends with it.
const VIDEOINFOHEADER* VideoOf(const AM_MEDIA_TYPE* type) {
  if (!type || !IsEqualGUID(type->formattype, FORMAT_VideoInfo) || !type->pbFormat ||
      type->cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
}

std::vector<w32::ComPtr<IMoniker>> VideoInputs() {
  std::vector<w32::ComPtr<IMoniker>> found;
  w32::ComPtr<ICreateDevEnum> devices;
  if (FAILED(Create(CLSID_SystemDeviceEnum, &devices))) return found;
  w32::ComPtr<IEnumMoniker> monikers;
  // An empty category answers S_FALSE, which FAILED wouldn't catch, so the test is against S_OK.
  if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK ||
      !monikers)
    return found;
  IMoniker* raw = nullptr;
  while (monikers->Next(1, &raw, nullptr) == S_OK) {
    w32::ComPtr<IMoniker> moniker;
    // Next has already counted a reference for us; Attach takes that one over without adding
    // another.
    moniker.Attach(raw);
    found.push_back(moniker);
  }
  return found;
}

std::string FriendlyName(IMoniker* moniker) {
  w32::ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                    reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf()))))
    return "";
  VARIANT v;
  // Needed because VariantClear below runs even when Read fails and leaves nothing in the variant.
  VariantInit(&v);
  std::string name;
  if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
    name = w32::WideToUtf8(v.bstrVal);
  // Frees the string that Read allocated, so the name has to be converted before this.
  VariantClear(&v);
  return name;
}

// Every capability of a capture filter, calling `visit` with its type
// until it answers true (it may then apply the type).
void WalkCaps(IAMStreamConfig* config, const std::function<bool(AM_MEDIA_TYPE*, const VIDEOINFOHEADER*)>& visit) {
  int count = 0, size = 0;
  if (FAILED(config->GetNumberOfCapabilities(&count, &size))) return;
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
    const VIDEOINFOHEADER* info = VideoOf(type);
    bool done = info && visit(type, info);
    // The type is freed after each visit, so a visitor must copy what it wants to keep from the
    // type or its header.
    DeleteMediaType(type);
    if (done) return;
  }
}

// Gives the first output pin that lets its format be set, or null when the filter has none.
w32::ComPtr<IAMStreamConfig> ConfigOf(IBaseFilter* filter) {
  w32::ComPtr<IAMStreamConfig> config;
  w32::ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return config;
  IPin* raw = nullptr;
  while (pins->Next(1, &raw, nullptr) == S_OK) {
    w32::ComPtr<IPin> pin;
    pin.Attach(raw);
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
        SUCCEEDED(pin.As(&config)))
      return config;
  }
  return config;
}

// Turns the grabbed buffers of one format into bottom-up BGR frames.
class FrameConverter : public w32::ComObject<ISampleGrabberCB> {
 public:
  FrameConverter(std::string type, int width, int height, CameraStream::FrameSink sink)
      : type_(std::move(type)), width_(width), height_(height), sink_(std::move(sink)) {}
  ~FrameConverter() override {
    if (jpeg_) tjDestroy(jpeg_);
  }
  // Not used for frames: Open registers the callback with mode 1, which selects BufferCB.
  STDMETHODIMP SampleCB(double, IMediaSample*) override { return S_OK; }
  STDMETHODIMP BufferCB(double, BYTE* buffer, LONG length) override {
    if (!buffer || length <= 0) return S_OK;
    out_.resize(FrameBytes(width_, height_));
    // A buffer that can't be converted is dropped without an error, so the stream goes on with the
    // next one.
    if (!Convert(buffer, static_cast<size_t>(length))) return S_OK;
    // The sink gets a pointer into out_, which the next buffer overwrites, so it must copy what it
    // wants to keep.
    sink_(out_.data(), width_, height_);
    return S_OK;
  }

 private:
  bool Convert(const BYTE* buffer, size_t length) {
    if (type_ == "YUY2") {
      // YUY2 has two bytes a pixel, so 640x480 needs 614400 bytes; a shorter buffer would be read
      // past its end.
      if (length < static_cast<size_t>(width_) * height_ * 2) return false;
      cv::Mat yuy2(height_, width_, CV_8UC2, const_cast<BYTE*>(buffer));
      cv::cvtColor(yuy2, topDown_, cv::COLOR_YUV2BGR_YUY2);
      // Both this Mat and yuy2 only wrap existing memory, so the flip below writes straight into
      // out_. Flip code 0 swaps top and bottom, which turns the top-down picture into a bottom-up
      // one.
      cv::Mat out(height_, width_, CV_8UC3, out_.data());
      cv::flip(topDown_, out, 0);
      return true;
    }
    if (type_ == "MJPG") {
      // Made at the first MJPG frame and reused for the later ones; the destructor frees it.
      if (!jpeg_) jpeg_ = tjInitDecompress();
      return jpeg_ && tjDecompress2(jpeg_, buffer, static_cast<unsigned long>(length), out_.data(), width_, 0,
                                    height_, TJPF_BGR, TJFLAG_BOTTOMUP) == 0;
    }
    if (length < out_.size()) return false;  // RGB24 is bottom-up BGR already
    std::memcpy(out_.data(), buffer, out_.size());
    return true;
  }

  std::string type_;
  int width_, height_;
  CameraStream::FrameSink sink_;
  std::vector<uint8_t> out_;
  cv::Mat topDown_;
  tjhandle jpeg_ = nullptr;
};

}  // namespace

std::vector<CameraInfo> ListCameras() {
  EnsureCom();
  std::vector<CameraInfo> cameras;
  for (const w32::ComPtr<IMoniker>& moniker : VideoInputs()) {
    CameraInfo info;
    info.name = FriendlyName(moniker.Get());
    w32::ComPtr<IBaseFilter> filter;
    // A camera that can't be bound is still listed, with no formats, so that the positions in the
    // list keep matching the index Open takes.
    if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                        reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())))) {
      if (w32::ComPtr<IAMStreamConfig> config = ConfigOf(filter.Get()))
        WalkCaps(config.Get(), [&](AM_MEDIA_TYPE* type, const VIDEOINFOHEADER* video) {
          std::string name = TypeName(type->subtype);
          if (!name.empty())
            info.formats.push_back({name, static_cast<int>(video->bmiHeader.biWidth),
                                    std::abs(static_cast<int>(video->bmiHeader.biHeight))});
          // Never stops the walk, since every capability is wanted here.
          return false;
        });
    }
    cameras.push_back(std::move(info));
  }
  return cameras;
}

// What must stay alive while streaming: control to stop the graph, grabber to take the callback
// off again.
struct CameraStream::Graph {
  w32::ComPtr<IGraphBuilder> graph;
  w32::ComPtr<IMediaControl> control;
  w32::ComPtr<ISampleGrabber> grabber;
};

CameraStream::CameraStream() = default;
CameraStream::~CameraStream() { Close(); }

// True only after a graph has started, because Open stores graph_ as its last step.
bool CameraStream::open() const { return graph_ != nullptr; }

// An empty type accepts any format that can be converted, and width and height both 0 accept any
// size. A stream already open is closed first, so after a failed call nothing is streaming.
bool CameraStream::Open(int index, const std::string& type, int width, int height, FrameSink sink) {
  Close();
  EnsureCom();
  std::vector<w32::ComPtr<IMoniker>> inputs = VideoInputs();
  if (index < 0 || index >= static_cast<int>(inputs.size())) return false;
  // Built in a local, so each early return below releases whatever was made so far.
  auto g = std::make_unique<Graph>();
  w32::ComPtr<ICaptureGraphBuilder2> builder;
  w32::ComPtr<IBaseFilter> camera, grabberFilter, renderer;
  if (FAILED(Create(CLSID_FilterGraph, &g->graph)) || FAILED(Create(CLSID_CaptureGraphBuilder2, &builder)) ||
      FAILED(builder->SetFiltergraph(g->graph.Get())) ||
      FAILED(inputs[static_cast<size_t>(index)]->BindToObject(
          nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(camera.ReleaseAndGetAddressOf()))) ||
      FAILED(g->graph->AddFilter(camera.Get(), L"Capture Filter")))
    return false;
  w32::ComPtr<IAMStreamConfig> config = ConfigOf(camera.Get());
  if (!config) return false;
  CameraFormat chosen;
  bool found = false;
  WalkCaps(config.Get(), [&](AM_MEDIA_TYPE* media, const VIDEOINFOHEADER* video) {
    CameraFormat f{TypeName(media->subtype), static_cast<int>(video->bmiHeader.biWidth),
                   std::abs(static_cast<int>(video->bmiHeader.biHeight))};
    if (f.type.empty() || (!type.empty() && f.type != type)) return false;
    // If either side is given, both must match exactly: a request for 640 x 0 doesn't match a 640
    // x 480 capability.
    if ((width || height) && (f.width != width || f.height != height)) return false;
    // If the camera refuses a format, the walk goes on to the next capability that fits.
    found = SUCCEEDED(config->SetFormat(media));
    chosen = f;
    return found;
  });
  if (!found) return false;
  if (FAILED(Create(CLSID_SampleGrabber, &grabberFilter)) || FAILED(Create(CLSID_NullRenderer, &renderer)) ||
      FAILED(g->graph->AddFilter(grabberFilter.Get(), L"Grabber")) ||
      FAILED(g->graph->AddFilter(renderer.Get(), L"Null Renderer")) ||
      FAILED(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera.Get(), grabberFilter.Get(),
                                   renderer.Get())) ||
      FAILED(grabberFilter.As(&g->grabber)) || FAILED(g->graph.As(&g->control)))
    return false;
  // Uses the chosen format and not the requested one, which may have left type or size open.
  w32::ComPtr<FrameConverter> converter =
      w32::MakeComObject<FrameConverter>(chosen.type, chosen.width, chosen.height, std::move(sink));
  // Keeps the graph running after the first sample. The grabber needn't keep copies either, as the
  // callback gets each buffer.
  g->grabber->SetOneShot(FALSE);
  g->grabber->SetBufferSamples(FALSE);
  // The callback is set before the graph runs, so the first frames aren't missed.
  if (FAILED(g->grabber->SetCallback(converter.Get(), 1)) || FAILED(g->control->Run())) {
    g->grabber->SetCallback(nullptr, 1);
    return false;
  }
  graph_ = std::move(g);
  return true;
}

void CameraStream::Close() {
  if (!graph_) return;
  // Close may run on another thread than Open did, and that thread needs COM as well.
  EnsureCom();
  // The graph is stopped before the callback is removed and the filters are released, so they
  // aren't taken apart while streaming.
  graph_->control->Stop();
  graph_->grabber->SetCallback(nullptr, 1);
  graph_.reset();
}

}  // namespace standin
