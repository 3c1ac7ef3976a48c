/*
 * Picks the concrete frame source for a kind number, calling a weakly bound hook only after
 * checking that it was linked in.
 */
#include "capture/holder/frame_source_factory.h"

#include "capture/usbcamera/usb_camera.h"
#include "capture/weak_link.h"

namespace mvcam {

// Bound only when their components are linked in.
std::unique_ptr<CVideoBaseClass> NewTcpFrameSource() __attribute__((weak));
std::unique_ptr<CVideoBaseClass> NewStreamerFrameSource() __attribute__((weak));

std::unique_ptr<CVideoBaseClass> CreateFrameSource(int kind) {
  switch (kind) {
    case kTcpFrameSource:
      // An undefined weak function has a null address, so an unchecked call would crash.
      return Linked(&NewTcpFrameSource) ? NewTcpFrameSource() : nullptr;
    case kStreamerSource:
      return Linked(&NewStreamerFrameSource) ? NewStreamerFrameSource() : nullptr;
    default:
      return std::make_unique<CUSBCamra>();
  }
}

}  // namespace mvcam
