// Turns a picture into the bytes a camera sends: YUY2, MJPG (a JPEG per
// frame, libjpeg-turbo) or bottom-up RGB24. One encoder per streaming
// thread.
#pragma once

#include "capture/virtual/picture.h"

#include <w32/com/guid.h>

namespace w32 {
namespace capture {
namespace virtualcam {

// BT.601 studio range, integer: two pixels share the U and V of their mean.
void BgrToYuy2(const BgrPicture& picture, uint8_t* out);

class FrameEncoder {
 public:
  FrameEncoder();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // False for a subtype it cannot make or an encoder failure.
  bool Encode(const BgrPicture& picture, const GUID& subtype, std::vector<uint8_t>* out);

 private:
  void* compressor_ = nullptr;  // tjhandle
};

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
