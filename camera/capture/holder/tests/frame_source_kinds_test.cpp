// With the frame-server and streamer sources built in, the factory makes
// every kind, and a streamer holder lets the streamer's messages through
// before its source goes.
#include "capture/holder/device_holder.h"
#include "capture/holder/frame_source_factory.h"
#include "capture/streamer/pqn_streamer_data.h"
#include "capture/tcp/tcp_remote_data.h"
#include "capture/usbcamera/usb_camera.h"

#include <w32/sync.h>
#include <w32/user.h>

#include <gtest/gtest.h>

namespace {

TEST(FrameSourceKinds, EachKindHasItsSource) {
  auto usb = mvcam::CreateFrameSource(mvcam::kUsbCameraSource);
  auto tcp = mvcam::CreateFrameSource(mvcam::kTcpFrameSource);
  auto streamer = mvcam::CreateFrameSource(mvcam::kStreamerSource);
  EXPECT_NE(dynamic_cast<CUSBCamra*>(usb.get()), nullptr);
  EXPECT_NE(dynamic_cast<CTcpRemoteData*>(tcp.get()), nullptr);
  EXPECT_NE(dynamic_cast<CPQNStreamerData*>(streamer.get()), nullptr);
}

TEST(FrameSourceKinds, ReleasingAStreamerHolderHandlesThisThreadsMessagesForAMoment) {
  mvcam::DeviceHolder holder(1);
  holder.SetSourceKind(mvcam::kStreamerSource);
  ASSERT_NE(holder.EnsureSource(), nullptr);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 55, 0, 0);
  const DWORD start = GetTickCount();
  holder.Release();
  EXPECT_GE(GetTickCount() - start, 95u);
  EXPECT_EQ(holder.source(), nullptr);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 55, WM_USER + 55, PM_REMOVE));  // handled
}

}  // namespace
