// GpyCamera: the camera control a page or an application embeds. It shows
// the live picture of a device of the kav library, painted aspect-fit by a
// preview thread, and takes pictures, PDFs and QR codes through it.
#pragma once

#include <w32/com/control.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kavctrl {

w32::ModuleLife& ModuleLife();

class GpyCamera : public w32::ActiveControl {
 public:
  GpyCamera();
  static const w32::ControlClass& Class();

  // Geometry of an aspect-fit paint of a width x height frame into a
  // client of clientWidth x clientHeight, and its stretch mode.
  struct Placement {
    int x, y, width, height;
    int stretchMode;
  };
  static Placement Fit(int frameWidth, int frameHeight, int clientWidth, int clientHeight);

  // Read by tests: the frame buffer's size and the current device.
  size_t FrameBufferSize();
  int device() const { return device_; }

 protected:
  ~GpyCamera() override;
  HRESULT CallMethod(const w32::DispatchEntry& entry, VARIANT* args, VARIANT* result) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HRESULT StartPlay2(LONG vertical, LONG device);
  void StopPlay();
  HRESULT TakePictures(LONG colorMode, const std::wstring& path);
  HRESULT SaveToPdf(const std::wstring& pdfPath, LONG count, VARIANT* paths);
  HRESULT ScanQr(const std::wstring& path, VARIANT* result);
  void PreviewLoop(int device);
  // Paints the buffered frame; the caller holds frameLock_.
  void PaintFrameLocked(HDC dc, const RECT& client);
  void Repaint();

  HWND static_ = nullptr;
  std::atomic<int> running_{0};
  std::thread preview_;
  std::atomic<int> device_{-1};
  int jpegQuality_ = 75;
  std::mutex frameLock_;
  std::vector<unsigned char> frame_;
  int frameWidth_ = 0, frameHeight_ = 0;
  bool paintable_ = false;
};

}  // namespace kavctrl
