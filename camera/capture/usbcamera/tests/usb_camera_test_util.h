// Helpers of the USB camera's tests: virtual cameras described for one
// test, and a reader that takes frames from a FrameSlot as the display's
// worker does.
#pragma once

#include "capture/handoff/frame_slot.h"
#include "capture/usbcamera/usb_camera.h"

#include <w32/dshow.h>
#include <w32/error.h>
#include <w32/sync.h>

#include <ck_test/virtual_cameras.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace usbtest {

using CameraFile = ck_test::VirtualCameraFile;

// A camera whose still wait the test chooses.
class QuickCamera : public CUSBCamra {
 public:
  explicit QuickCamera(DWORD stillWaitMs = 300) { stillWaitMs_ = stillWaitMs; }
};

// Sets the camera up on the document camera 3C4D:A1F4, feeding `slot`, and
// runs it.
inline void RunIntoSlot(CUSBCamra& camera, mvcam::FrameSlot& slot) {
  camera.SetFrameSlot(&slot);
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  ASSERT_TRUE(camera.Run());
}

struct TakenFrame {
  int width = 0;
  int height = 0;
  GUID subtype = GUID_NULL;
  std::vector<BYTE> bytes;
};

// Waits up to `ms` for a new frame in the slot, copies it and marks it taken.
inline bool TakeFrame(mvcam::FrameSlot& slot, TakenFrame* frame, DWORD ms = 3000) {
  const DWORD start = GetTickCount();
  while (!mvcam::FrameSlotHasNewFrame(slot)) {
    if (GetTickCount() - start > ms) return false;
    Sleep(1);
  }
  frame->width = slot.width;
  frame->height = slot.height;
  frame->subtype = slot.subtype;
  frame->bytes.assign(slot.data.get(), slot.data.get() + slot.length);
  mvcam::MarkFrameSlotTaken(slot);
  return true;
}

}  // namespace usbtest
