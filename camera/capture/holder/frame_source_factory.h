// CreateFrameSource: the frame source of a kind. Kind 0 (and any other
// number) is the USB camera; kinds 1 and 2 are the TCP frame-server source
// and the outside-streamer source, which live in their own components and
// join through the hooks below.
#pragma once

#include "capture/framesource/video_base_class.h"

#include <memory>

namespace mvcam {

constexpr int kUsbCameraSource = 0;
constexpr int kTcpFrameSource = 1;
constexpr int kStreamerSource = 2;

// The new source, owned by the caller; null when the kind's source is not
// built into this library.
std::unique_ptr<CVideoBaseClass> CreateFrameSource(int kind);

// Hooks the other sources define when they are in the build:
//   std::unique_ptr<CVideoBaseClass> NewTcpFrameSource() { return std::make_unique<CTcpRemoteData>(); }
// CreateFrameSource calls a hook only when it is linked in.
std::unique_ptr<CVideoBaseClass> NewTcpFrameSource();
std::unique_ptr<CVideoBaseClass> NewStreamerFrameSource();

}  // namespace mvcam
