// The cameras a camera stand-in films: the capture layer's video inputs
// (V4L2 cameras and the virtual cameras of W32_VIRTUAL_CAMERAS), listed
// with their formats and streamed as 24-bit bottom-up BGR frames on the
// capture layer's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standin {

struct CameraFormat {
  std::string type;  // "YUY2", "MJPG" or "RGB24"
  int width = 0;
  int height = 0;
};

struct CameraInfo {
  std::string name;  // the device's friendly name, UTF-8
  std::vector<CameraFormat> formats;  // in the device's order
};

// The video inputs now present, in the capture layer's order.
std::vector<CameraInfo> ListCameras();

// One running camera. Frames arrive on the capture layer's streaming
// thread; the pixels are valid for the call only.
class CameraStream {
 public:
  using FrameSink = std::function<void(const uint8_t* bgrBottomUp, int width, int height)>;

  CameraStream();
  ~CameraStream();
  CameraStream(const CameraStream&) = delete;
  CameraStream& operator=(const CameraStream&) = delete;

  // Opens input `index` with the first format of `type` and size
  // (an empty type: any type of that size; a 0 x 0 size: the first format
  // of the type) and starts it. False when there is no such input or
  // format, or the camera does not start.
  bool Open(int index, const std::string& type, int width, int height, FrameSink sink);
  // Stops the camera; no frame arrives after it returns.
  void Close();
  bool open() const;

 private:
  struct Graph;
  std::unique_ptr<Graph> graph_;
};

// 24-bit bottom-up rows of `width` pixels, no padding.
inline size_t FrameBytes(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
}

}  // namespace standin
