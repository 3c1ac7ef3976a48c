// CUSBCamra: construction, the graph's life, running and stopping.
#include "capture/usbcamera/usb_camera.h"

#include "capture/usbcamera/usb_camera_trace.h"

#include <w32/com.h>

// Owns the DirectShow objects of one camera and moves them between three states: 0 with nothing
// set up, 1 stopped, 2 running. InitCaptureGraphBuilder makes the graph, Run and Stop drive it
// through control_, and ReleaseGraph returns everything to state 0, ids included. A change of size
// or index is stored first and then takes a full new set-up if a camera is bound. The thread's COM
// apartment is entered here and left in the destructor.
CUSBCamra::CUSBCamra() {
  // S_FALSE, for a thread already initialised, counts as success and must be balanced too; a
  // thread in the other apartment mode fails here and must not be uninitialised later.
  comInitialised_ = SUCCEEDED(CoInitialize(nullptr));
  mvcam::OpenCaptureTraceOnce();
}

CUSBCamra::~CUSBCamra() {
  // The interfaces must be released while COM is still initialised, so this comes before
  // CoUninitialize.
  ReleaseGraph();
  if (comInitialised_) CoUninitialize();
  USB_TRACE("CUSBCamra::~CUSBCamra", "Out");
}

HRESULT CUSBCamra::InitCaptureGraphBuilder() {
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGraphBuilder,
                                reinterpret_cast<void**>(graph_.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                        IID_ICaptureGraphBuilder2,
                        reinterpret_cast<void**>(builder_.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  // Without this the builder would make a graph of its own, and control_, videoWindow_ and events_
  // would belong to a different one.
  hr = builder_->SetFiltergraph(graph_.Get());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = graph_.As(&control_))) return hr;
  if (FAILED(hr = graph_.As(&videoWindow_))) return hr;
  if (FAILED(hr = graph_.As(&events_))) return hr;
  return S_OK;
}

// A camera that knows its ids but lost its objects binds itself again.
int CUSBCamra::CreateCaptureGraph() {
  // 0 also means there was nothing to do, so it does not prove that a camera is bound.
  if (vid_.empty() || pid_.empty() || builder_ || camera_) return 0;
  HRESULT hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICaptureGraphBuilder2,
                                reinterpret_cast<void**>(builder_.ReleaseAndGetAddressOf()));
  if (FAILED(hr) || !BindFilter(vid_.c_str(), pid_.c_str(), camera_.ReleaseAndGetAddressOf(), 0)) {
    // Both are dropped, because either one left behind would make the test above skip the next
    // attempt.
    builder_ = nullptr;
    camera_ = nullptr;
    return -3;
  }
  return 0;
}

void CUSBCamra::ReleaseGraph() {
  if (control_) control_->Stop();
  if (videoWindow_) {
    videoWindow_->put_Visible(OAFALSE);
    // The owner is cleared before the release, or the video window would go on sending messages to
    // it.
    videoWindow_->put_Owner(0);
    videoWindow_ = nullptr;
  }
  builder_ = nullptr;
  control_ = nullptr;
  graph_ = nullptr;
  camera_ = nullptr;
  events_ = nullptr;
  deviceIndex_ = 0;
  state_ = 0;
  vid_.clear();
  pid_.clear();
}

void CUSBCamra::SetFrameSlot(mvcam::FrameSlot* slot) {
  // The slot is not owned: it must outlive its use here or be detached with null.
  frameSlot_ = slot;
  previewCallback_.SetFrameSlot(slot);
}

bool CUSBCamra::Run() {
  if (!control_) return false;
  HRESULT hr = control_->Run();
  if (FAILED(hr)) {
    USB_TRACE_CODE("CUSBCamra::Run", "Run Error", hr);
    return false;
  }
  USB_TRACE("CUSBCamra::Run", "Run Ok");
  state_ = 2;
  return true;
}

bool CUSBCamra::Stop() {
  if (!control_ || FAILED(control_->Stop())) return false;
  state_ = 1;
  return true;
}

void CUSBCamra::GetResolution(int* width, int* height) {
  if (width) *width = requestedWidth_;
  if (height) *height = requestedHeight_;
}

// A new size or index takes a new set-up, which leaves the graph stopped;
// the device holder runs it again.
HRESULT CUSBCamra::SetUpAgain() {
  if (!builder_ || !camera_ || vid_.empty() || pid_.empty() || state_ == 0) return 0;
  // ReleaseGraph clears vid_ and pid_, so copies are passed rather than pointers into them.
  std::wstring vid = vid_, pid = pid_;
  return SetupVideo(vid.c_str(), pid.c_str(), nullptr, window_, stillPin_, deviceIndex_);
}

HRESULT CUSBCamra::SetResolution(int width, int height) {
  if (width == requestedWidth_ && height == requestedHeight_) return 0;
  requestedWidth_ = width;
  requestedHeight_ = height;
  return SetUpAgain();
}

HRESULT CUSBCamra::SetResolutionIndex(int n) {
  if (n == resolutionIndex_) return 0;
  resolutionIndex_ = n;
  requestedWidth_ = -1;
  requestedHeight_ = -1;
  return SetUpAgain();
}

bool CUSBCamra::GetGraphEvent(int* kind, int* code) {
  if (!events_) return false;
  LONG event = 0;
  LONG_PTR p1 = 0, p2 = 0;
  int k = 0;
  if (events_->GetEvent(&event, &p1, &p2, 0) == S_OK) {
    if (event == EC_ERRORABORT) {
      k = 2;
    } else if (event == EC_DEVICE_LOST) {
      k = 3;
      w32::ComPtr<IBaseFilter> lost;
      // A second parameter of 0 means removed, 1 means available again. The first is the device's
      // object, compared with camera_ so that another device's loss stays kind 3.
      if (p2 == 0 && p1 &&
          SUCCEEDED(reinterpret_cast<IUnknown*>(p1)->QueryInterface(
              IID_IBaseFilter, reinterpret_cast<void**>(lost.ReleaseAndGetAddressOf()))) &&
          lost.Get() == camera_.Get())
        k = 1;
    }
    // This frees what p1 refers to, so it has to follow the comparison.
    events_->FreeEventParams(event, p1, p2);
  } else {
    event = 0;
  }
  if (kind) *kind = k;
  if (code) *code = event;
  return true;
}
