/*
 * Takes one still per request: RequestFrame clears done_, the next fitting buffer is converted,
 * turned and stored, and done_ is set again. While no request is open, a buffer only causes a
 * message to the window.
 */
#include "capture/handoff/still_callback.h"

#include "capture/handoff/jpeg_decoder.h"
#include "capture/handoff/rotate_image.h"
#include "capture/handoff/yuy2_to_bgr.h"
#include "capture/windowing/window_calls.h"

STDMETHODIMP CSampleGrabberCallback::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB)) {
    *object = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  return E_NOTIMPL;
}

STDMETHODIMP CSampleGrabberCallback::SampleCB(double, IMediaSample*) {
  mvcam::PostWindowMessage(window_, mvcam::kStillFrameMessage, 0, 0);
  return E_NOTIMPL;
}

STDMETHODIMP CSampleGrabberCallback::BufferCB(double, BYTE* buffer, LONG length) {
  if (Done()) {
    // Nobody asked: the camera's own button. The window decides.
    mvcam::PostWindowMessage(window_, mvcam::kStillFrameMessage, 0, 0);
    return E_NOTIMPL;
  }
  const long yuy2Length = static_cast<long>(width_) * height_ * 2;
  // The length tells the formats apart: for 4 x 2, 16 bytes are YUY2 and fewer are taken as JPEG.
  // A longer buffer leaves the request open.
  if (length > yuy2Length) return S_OK;  // not a frame of the still format
  cv::Mat image;
  if (length < yuy2Length) {
    // Never larger than the still format announced.
    image = mvcam::DecodeJpegBuffer(buffer, static_cast<unsigned long>(length),
                                    static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_));
  } else {
    image.create(height_, width_, CV_8UC3);
    mvcam::ConvertYuy2ToBgr(buffer, length, image.data, width_, height_);
  }
  int rotation = rotation_.load(std::memory_order_relaxed);
  if (rotation != 0) image = mvcam::RotateImage(image, rotation);
  image_ = image;
  // Set last, with release order, so a reader that sees Done also sees the finished image_.
  done_.store(1, std::memory_order_release);
  return S_OK;
}
