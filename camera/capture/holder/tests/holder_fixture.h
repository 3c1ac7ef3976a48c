// Virtual cameras described for one test, a caller's window, and a holder
// of either display kind.
#pragma once

#include "capture/holder/device_holder.h"

#include <w32/testing/ui.h>
#include <w32/user.h>

#include <ck_test/popup_window.h>
#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace holdertest {

using CameraFile = ck_test::VirtualCameraFile;

// The document camera 3C4D:A1F4 and the portrait camera 1111:2222.
inline std::string DocumentCamera(const std::string& extra = "") {
  return "[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 64x48\nfps = 200\n" + extra;
}
inline std::string PortraitCamera(const std::string& extra = "") {
  return "[camera]\nvid = 1111\npid = 2222\nformats = YUY2 32x24, YUY2 160x120\nfps = 200\n"
         "pattern = moving\n" + extra;
}

enum DisplayMode { kInWindow = 0, kOwnWindow = 1 };

class HolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = ck_test::MakePopupWindow(L"HolderTestParent", DefWindowProcW, 400, 300);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    holder_.reset();
    DestroyWindow(parent_);
    w32::testing::PumpPending();
  }
  // A holder of the mode; started on the document camera with the caller's
  // window (in-window kind) or without one.
  int Start(int mode, BYTE stillPin = 0) {
    holder_ = std::make_unique<mvcam::DeviceHolder>(mode);
    return holder_->Start(mode == kInWindow ? parent_ : nullptr, L"3C4D", L"A1F4", stillPin, 0, 0,
                          320, 240);
  }
  // Waits (handling messages) for a displayed frame of the size.
  bool WaitForFrame(int width, int height, DWORD ms = 5000) {
    return w32::testing::PumpUntil(
        [&] {
          cv::Mat f = holder_->GetDisplayFrame();
          return f.cols == width && f.rows == height;
        },
        ms);
  }

  HWND parent_ = nullptr;
  std::unique_ptr<mvcam::DeviceHolder> holder_;
};

}  // namespace holdertest
