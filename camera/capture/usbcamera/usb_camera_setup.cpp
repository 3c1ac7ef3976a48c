// CUSBCamra::SetupVideo: binds the camera and builds its capture graph.
#include "capture/usbcamera/usb_camera.h"
#include "capture/usbcamera/usb_camera_trace.h"

#include <w32/com.h>

#include <cstdlib>

namespace {

const char kSetup[] = "CUSBCamra::SetupVideo";

// Gives a view into the media type's own format block, valid only until that type is freed. Other
// format types, and blocks too short for the header, give null.
const VIDEOINFOHEADER* VideoOf(const AM_MEDIA_TYPE* type) {
  if (!type || !IsEqualGUID(type->formattype, FORMAT_VideoInfo) || !type->pbFormat ||
      type->cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
}

// The interface id follows from T, so the pointer type and the interface asked for cannot
// disagree.
template <class T>
HRESULT CreateFilter(REFCLSID clsid, w32::ComPtr<T>* out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, w32::IidOf<T>(),
                          reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
}

}  // namespace

// With no size asked, the resolution index is kept when valid and its
// size is the one applied (so a requested index takes effect); otherwise
// the capability closest in area to the asked size wins (the first of
// equal ones), and its size becomes the asked size.
void CUSBCamra::ChooseResolution(int* width, int* height) {
  // These pointers hold only while vid_ and pid_ are unchanged. The queries below assign them only
  // when no camera is bound, so this must run after the bind.
  const wchar_t* vid = vid_.c_str();
  const wchar_t* pid = pid_.c_str();
  *width = requestedWidth_;
  *height = requestedHeight_;
  if (requestedWidth_ < 0 && requestedHeight_ < 0) {
    // With 6 formats, indices 0 to 5 are kept and 6 falls back to 0. A negative error code from
    // the count also leads to 0.
    if (resolutionIndex_ < 0 || resolutionIndex_ >= GetDeviceFormatCount(vid, pid, deviceIndex_))
      resolutionIndex_ = 0;
    // If this query fails, width and height stay negative. ApplyCaptureFormat then finds no match
    // and the camera keeps its own format.
    GetDeviceResolutionAt(vid, pid, deviceIndex_, resolutionIndex_, width, height);
    return;
  }
  // Widened before multiplying, so a large size cannot overflow. Asked for 1280x720 (921600),
  // 640x480 is 614400 away and 1280x960 is 307200 away, so the latter is chosen.
  const long long wanted = static_cast<long long>(requestedWidth_) * requestedHeight_;
  long long best = 268435455;
  int chosen = 0;
  const int count = GetDeviceFormatCount(vid, pid, deviceIndex_);
  for (int n = 0; n < count; ++n) {
    int w = 0, h = 0;
    if (GetDeviceResolutionAt(vid, pid, deviceIndex_, n, &w, &h) != 0) continue;
    long long difference = std::llabs(static_cast<long long>(w) * h - wanted);
    // The strict comparison keeps the first of equally close sizes. If none comes below the
    // starting value, index 0 stays chosen.
    if (difference < best) {
      best = difference;
      chosen = n;
    }
  }
  resolutionIndex_ = chosen;
  int w = 0, h = 0;
  if (GetDeviceResolutionAt(vid, pid, deviceIndex_, chosen, &w, &h) == 0) {
    requestedWidth_ = w;
    requestedHeight_ = h;
  }
  *width = requestedWidth_;
  *height = requestedHeight_;
}

// The first capability of the asked size and pixel format becomes the
// capture format; none matching leaves the camera's own.
void CUSBCamra::ApplyCaptureFormat(int width, int height) {
  w32::ComPtr<IAMStreamConfig> config;
  if (FAILED(builder_->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera_.Get(),
                                     IID_IAMStreamConfig,
                                     reinterpret_cast<void**>(config.ReleaseAndGetAddressOf()))))
    return;
  const GUID& wanted = pixelFormat_ == 1 ? MEDIASUBTYPE_MJPG : MEDIASUBTYPE_YUY2;
  int count = 0, size = 0;
  if (FAILED(config->GetNumberOfCapabilities(&count, &size))) return;
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    // No media type is handed over unless the result is S_OK, so skipping here leaves nothing to
    // free.
    if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
    auto* info = const_cast<VIDEOINFOHEADER*>(VideoOf(type));
    bool match = info && info->bmiHeader.biWidth == width && info->bmiHeader.biHeight == height &&
                 IsEqualGUID(type->subtype, wanted);
    if (match) {
      // The frame time is in units of 100 ns: 30 frames per second gives 333333. A rate of 0 or
      // less keeps the time the capability came with.
      if (frameRate_ > 0) info->AvgTimePerFrame = 10000000 / frameRate_;
      config->SetFormat(type);
    }
    DeleteMediaType(type);
    if (match) return;
  }
}

// Camera -> sample grabber -> null renderer, the grabber calling the
// preview callback with each buffer.
HRESULT CUSBCamra::BuildPreviewStream() {
  // Both filters must be in the graph before RenderStream can connect through them. The graph
  // keeps its own references, so these local ones may go when the method returns.
  w32::ComPtr<IBaseFilter> renderer, grabberFilter;
  HRESULT hr = CreateFilter(CLSID_NullRenderer, &renderer);
  // The comma expression writes the trace first and then returns hr; the other failures in this
  // method use the same form.
  if (FAILED(hr)) return USB_TRACE_CODE(kSetup, "CoCreateInstance Error", hr), hr;
  if (FAILED(hr = graph_->AddFilter(renderer.Get(), L"NullRender")))
    return USB_TRACE_CODE(kSetup, "AddFilter Error", hr), hr;
  if (FAILED(hr = CreateFilter(CLSID_SampleGrabber, &grabberFilter)))
    return USB_TRACE_CODE(kSetup, "CoCreateInstance Error", hr), hr;
  if (FAILED(hr = graph_->AddFilter(grabberFilter.Get(), L"GrabVideoData")))
    return USB_TRACE_CODE(kSetup, "AddFilter Error", hr), hr;
  hr = builder_->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, camera_.Get(),
                              grabberFilter.Get(), renderer.Get());
  if (FAILED(hr)) return USB_TRACE_CODE(kSetup, "RenderStream Error", hr), hr;

  w32::ComPtr<ISampleGrabber> grabber;
  if (FAILED(hr = grabberFilter.As(&grabber))) {
    USB_TRACE_CODE(kSetup, "pSG_Filter->QueryInterface(IID_ISampleGrabber, (void**)&pSG) Error",
                   hr);
    return hr;
  }
  // The callback object outlives single graphs, so its count starts afresh with each new stream.
  previewCallback_.ResetDroppedFrames();
  // One-shot mode would stop the stream after the first sample, while the preview needs every
  // frame.
  grabber->SetOneShot(FALSE);
  grabber->SetBufferSamples(TRUE);
  // The 1 selects BufferCB, which receives the frame bytes, where 0 would select SampleCB.
  if (FAILED(hr = grabber->SetCallback(&previewCallback_, 1)))
    return USB_TRACE_CODE(kSetup, "SetCallback Error", hr), hr;

  w32::ComPtr<IAMStreamConfig> config;
  hr = builder_->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera_.Get(),
                               IID_IAMStreamConfig,
                               reinterpret_cast<void**>(config.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return USB_TRACE_CODE(kSetup, "FindInterface Error", hr), hr;
  AM_MEDIA_TYPE* format = nullptr;
  if (FAILED(hr = config->GetFormat(&format))) return hr;
  const VIDEOINFOHEADER* info = VideoOf(format);
  if (info) {
    // A negative height marks an image stored top row first. The callback gets the plain number of
    // rows, so -480 becomes 480.
    LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    previewCallback_.SetFormat(info->bmiHeader.biWidth, height, format->subtype);
  }
  previewCallback_.SetFrameSlot(frameSlot_);
  // Freed last, because info points into this media type's format block.
  DeleteMediaType(format);
  return S_OK;
}

// The still output: the largest capability wins, MJPG over YUY2 of the
// same size, each taken one applied at once.
HRESULT CUSBCamra::WireStillOutput() {
  w32::ComPtr<IBaseFilter> grabberFilter, renderer;
  HRESULT hr = CreateFilter(CLSID_SampleGrabber, &grabberFilter);
  if (FAILED(hr) || FAILED(hr = graph_->AddFilter(grabberFilter.Get(), L"SampleGrab"))) return hr;
  if (FAILED(hr = CreateFilter(CLSID_NullRenderer, &renderer)) ||
      FAILED(hr = graph_->AddFilter(renderer.Get(), L"NullRender")))
    return hr;
  w32::ComPtr<IAMStreamConfig> config;
  hr = builder_->FindInterface(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, camera_.Get(),
                               IID_IAMStreamConfig,
                               reinterpret_cast<void**>(config.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  int count = 0, size = 0;
  config->GetNumberOfCapabilities(&count, &size);
  LONG bestWidth = 0, bestHeight = 0;
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
    if (const VIDEOINFOHEADER* info = VideoOf(type)) {
      LONG w = info->bmiHeader.biWidth, h = info->bmiHeader.biHeight;
      // Areas are compared in 64 bits. The best size starts at 0x0, so the first capability with a
      // positive area is taken.
      bool larger = static_cast<long long>(w) * h > static_cast<long long>(bestWidth) * bestHeight;
      bool sameMjpg = w == bestWidth && h == bestHeight && IsEqualGUID(type->subtype, MEDIASUBTYPE_MJPG);
      if (larger || sameMjpg) {
        bestWidth = w;
        bestHeight = h;
        // Each better format replaces the one set before, so the last one set is the best. From
        // 640x480 YUY2, 1920x1080 YUY2, 1920x1080 MJPG and 1280x720 MJPG, the first three are set
        // in turn and the fourth is passed over.
        config->SetFormat(type);
      }
    }
    DeleteMediaType(type);
  }
  // Runs after the format choice, so that the still pin connects with the chosen format.
  hr = builder_->RenderStream(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, camera_.Get(),
                              grabberFilter.Get(), renderer.Get());
  if (FAILED(hr)) return hr;
  w32::ComPtr<ISampleGrabber> grabber;
  if (FAILED(hr = grabberFilter.As(&grabber))) return hr;
  grabber->SetOneShot(FALSE);
  grabber->SetBufferSamples(TRUE);
  if (FAILED(hr = grabber->SetCallback(&stillCallback_, 1))) return hr;
  stillCallback_.SetWindow(window_);
  AM_MEDIA_TYPE connected;
  // Only a connected grabber has this type, so it is read after rendering. It gives the size that
  // was really agreed on, which the callback needs.
  if (FAILED(hr = grabber->GetConnectedMediaType(&connected))) return hr;
  if (const VIDEOINFOHEADER* info = VideoOf(&connected)) {
    LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    stillCallback_.SetFormat(info->bmiHeader.biWidth, height);
  }
  // The structure itself is on the stack, so only its format block is freed; DeleteMediaType would
  // try to free the structure too.
  FreeMediaType(connected);
  return S_OK;
}

// The arguments choose how the camera is found: no text means by ids, text with a missing id means
// by friendly name, and text with both ids means by instance. Failures after the old graph is
// released also release whatever was built, so no half-built graph remains.
HRESULT CUSBCamra::SetupVideo(const wchar_t* id1, const wchar_t* id2, const wchar_t* text,
                              HWND window, BYTE stillPin, int index) {
  USB_TRACE(kSetup, "In SetupVideo");
  // Checked before anything is released, so a call with unusable arguments leaves the present
  // camera running as it was.
  if (!text && (!id1 || !id2)) return E_POINTER;
  // Copies first: the ids may be this camera's own texts, which the
  // release empties.
  std::wstring vid = id1 ? id1 : L"", pid = id2 ? id2 : L"";
  ReleaseGraph();
  // Stored after the release, which would empty them, and before ChooseResolution, whose queries
  // compare them to recognise this camera.
  vid_ = vid;
  pid_ = pid;
  window_ = window;
  deviceIndex_ = index;

  HRESULT hr = InitCaptureGraphBuilder();
  if (FAILED(hr)) {
    USB_TRACE_CODE(kSetup, "InitCaptureGraphBuilder Error", hr);
    ReleaseGraph();
    return hr;
  }

  // No matching camera is a failure the callers can see (a negative code).
  bool bound;
  if (!text) {
    bound = BindFilter(vid.c_str(), pid.c_str(), camera_.ReleaseAndGetAddressOf(), 0);
  } else if (!id1 || !id2) {
    bound = BindFilterByName(text, camera_.ReleaseAndGetAddressOf());
    if (!bound) USB_TRACE(kSetup, "BindFilter Error");
  } else {
    bound = BindFilterByInstance(camera_.ReleaseAndGetAddressOf(), vid.c_str(), pid.c_str(), text);
  }
  if (!bound) {
    // A bind can fail while bindResult_ holds a success code, when the device opened but gave no
    // filter. The fallback keeps the returned code negative in that case too.
    HRESULT failure = FAILED(bindResult_) ? bindResult_ : VFW_E_NO_CAPTURE_HARDWARE;
    ReleaseGraph();
    return failure;
  }

  int width = -1, height = -1;
  ChooseResolution(&width, &height);
  if (FAILED(hr = graph_->AddFilter(camera_.Get(), L"Capture Filter"))) {
    USB_TRACE_CODE(kSetup, "AddFilter Error", hr);
    ReleaseGraph();
    USB_TRACE_PLAIN(kSetup, "");
    return hr;
  }
  // The format is set before the preview is rendered, so that the pins connect with the chosen
  // size, and BuildPreviewStream can then read it back for the callback.
  ApplyCaptureFormat(width, height);
  if (pixelFormat_ == 1)
    USB_TRACE_PLAIN(kSetup, ": -->>MJPG");
  else if (pixelFormat_ == 0)
    USB_TRACE_PLAIN(kSetup, ": -->>YUY2");

  if (FAILED(hr = BuildPreviewStream())) {
    ReleaseGraph();
    USB_TRACE_PLAIN(kSetup, "");
    return hr;
  }
  state_ = 1;
  stillPin_ = stillPin;
  // A stillPin of 0 skips the still output. When one is asked for and cannot be wired, the whole
  // setup fails and the finished preview is released with it.
  if (stillPin && FAILED(hr = WireStillOutput())) {
    ReleaseGraph();
    return hr;
  }
  USB_TRACE(kSetup, "Out SetupVideo");
  return S_OK;
}
