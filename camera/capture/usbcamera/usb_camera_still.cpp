// CUSBCamra: the still frame on demand, and the property pages.
#include "capture/usbcamera/usb_camera.h"
#include "capture/windowing/window_calls.h"

#include <w32/com.h>
#include <w32/sync.h>
#include <w32/user.h>

// Returns an empty picture at once without a camera or graph builder, and after a timeout. The
// callback is asked for a frame before the still pin is triggered, so the request already stands
// when the sample arrives. A camera without a still pin or video control gets no trigger, yet the
// wait below still runs.
cv::Mat CUSBCamra::GrabStillFrame() {
  if (!camera_ || !builder_) return cv::Mat();
  stillCallback_.RequestFrame();
  w32::ComPtr<IAMVideoControl> videoControl;
  w32::ComPtr<IPin> stillPin;
  if (SUCCEEDED(camera_.As(&videoControl)) &&
      SUCCEEDED(builder_->FindPin(camera_.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_STILL, nullptr,
                                  FALSE, 0, stillPin.ReleaseAndGetAddressOf())))
    videoControl->SetMode(stillPin.Get(), VideoControlFlag_Trigger);
  // The caller's window messages keep flowing while it waits.
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  while (!stillCallback_.Done() && GetTickCount() - start < stillWaitMs_) {
    mvcam::PumpWindowMessages();
    Sleep(1);
  }
  // Asked again after the loop, so a frame that lands just as the time runs out is still returned.
  if (stillCallback_.Done()) return stillCallback_.CopyImage();
  mvcam::ShowMessageBox(window_, L"Time Out", nullptr, MB_OK);
  return cv::Mat();
}

void CUSBCamra::ShowFormatPage(HWND parent) {
  if (!control_) return;
  // A pin's format cannot be changed while its graph is streaming, so the graph stands still while
  // the page is open and runs again on every path below.
  control_->Stop();
  w32::ComPtr<IAMStreamConfig> config;
  if (builder_ &&
      SUCCEEDED(builder_->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera_.Get(),
                                        IID_IAMStreamConfig,
                                        reinterpret_cast<void**>(config.ReleaseAndGetAddressOf())))) {
    w32::ComPtr<ISpecifyPropertyPages> pages;
    CAUUID list{};
    if (SUCCEEDED(config.As(&pages)) && SUCCEEDED(pages->GetPages(&list))) {
      IUnknown* objects[] = {config.Get()};
      OleCreatePropertyFrame(parent, 30, 30, nullptr, 1, objects, list.cElems, list.pElems, 0, 0,
                             nullptr);
      // GetPages allocates the page list and leaves it to the caller to free; the property frame
      // is modal, so the list is no longer in use here.
      CoTaskMemFree(list.pElems);
    }
  }
  control_->Run();
}

void CUSBCamra::ShowDevicePage(HWND parent) {
  if (!camera_) return;
  w32::ComPtr<ISpecifyPropertyPages> pages;
  CAUUID list{};
  if (SUCCEEDED(camera_.As(&pages)) && SUCCEEDED(pages->GetPages(&list))) {
    FILTER_INFO info{};
    camera_->QueryFilterInfo(&info);
    IUnknown* objects[] = {camera_.Get()};
    OleCreatePropertyFrame(parent, 0, 0, info.achName, 1, objects, list.cElems, list.pElems, 0, 0,
                           nullptr);
    // QueryFilterInfo adds a reference to the graph it reports, which would keep the graph alive
    // if it were not released.
    if (info.pGraph) info.pGraph->Release();
    CoTaskMemFree(list.pElems);
  }
  if (control_) control_->Run();
}
