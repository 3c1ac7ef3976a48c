// CSampleGrabberCallback: the still grabber's callback of the USB camera.
// It keeps the still frame that GrabStillFrame asked for, and tells the
// notification window about one nobody asked for (the camera's own
// snapshot button) with message 1125.
#pragma once

#include <w32/capture/sample_grabber.h>

#include <opencv2/core/mat.hpp>

#include <atomic>

namespace mvcam {
constexpr UINT kStillFrameMessage = 0x0400 + 101;  // WM_USER + 101 = 1125
}

class CSampleGrabberCallback : public ISampleGrabberCB {
 public:
  CSampleGrabberCallback() = default;
  virtual ~CSampleGrabberCallback() = default;
  CSampleGrabberCallback(const CSampleGrabberCallback&) = delete;
  CSampleGrabberCallback& operator=(const CSampleGrabberCallback&) = delete;

  // Lives inside the camera, never freed through COM.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 2; }
  // Posts 1125; the grabber is set for buffer callbacks, so unused.
  STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
  STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, LONG length) override;

  // Set-up, the stream stopped.
  void SetWindow(HWND window) { window_ = window; }
  void SetFormat(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void SetRotation(int degrees) { rotation_.store(degrees, std::memory_order_relaxed); }

  // The waiting side: clear to ask for a frame, then poll Done and take a
  // copy of the image.
  void RequestFrame() { done_.store(0, std::memory_order_release); }
  bool Done() const { return done_.load(std::memory_order_acquire) != 0; }
  cv::Mat CopyImage() const { return image_.clone(); }

 private:
  HWND window_ = nullptr;
  std::atomic<int> rotation_{0};
  int width_ = 0;
  int height_ = 0;
  std::atomic<BYTE> done_{1};  // 1: no still frame is asked for
  cv::Mat image_;
};
