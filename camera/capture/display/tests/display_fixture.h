// Displays of either kind under a headless parent window, fed by the test
// as a frame source would feed them.
#pragma once

#include "capture/display/show_video_impl.h"
#include "capture/display/show_video_thread.h"
#include "display_test_frames.h"

#include <w32/testing/ui.h>
#include <w32/user.h>

#include <ck_test/popup_window.h>
#include <gtest/gtest.h>

#include <memory>

namespace displaytest {

enum class Kind { OwnWindow, InWindow };

inline const char* KindName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::OwnWindow ? "OwnWindow" : "InWindow";
}

// Messages 1126 that reached the parent window.
inline int& ParentDoubleClicks() {
  static int count = 0;
  return count;
}

inline LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 102) ++ParentDoubleClicks();
  return DefWindowProcW(h, m, w, l);
}

class DisplayTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    ParentDoubleClicks() = 0;
    parent_ = ck_test::MakePopupWindow(L"DisplayTestParent", ParentProc, 400, 300);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    display_.reset();
    if (parent_) DestroyWindow(parent_);
    w32::testing::PumpPending();
  }

  // The display of the test's kind: inside the parent, or a window of its
  // own (in the parent only when asked).
  CShowVideoPro* Make(bool ownWindowInParent = false) {
    if (GetParam() == Kind::InWindow) {
      display_ = std::make_unique<CShowVideoImpl>();
      EXPECT_TRUE(display_->Create(parent_, 10, 10, 330, 250));
    } else {
      display_ = std::make_unique<CShowVideoThread>();
      EXPECT_TRUE(display_->Create(ownWindowInParent ? parent_ : nullptr, 10, 10, 330, 250));
    }
    return display_.get();
  }

  // Puts a picture into an input slot once the display took the last one.
  void Feed(const cv::Mat& bgr, int slot = 0) {
    mvcam::FrameSlot* in = display_->InputSlot(slot);
    ASSERT_TRUE(w32::testing::PumpUntil([&] { return mvcam::FrameSlotAcceptsFrame(*in); }, 3000));
    PutBgr(*in, bgr);
  }

  // Waits until the display keeps `expected` as its newest frame.
  bool WaitForFrame(const cv::Mat& expected) {
    return w32::testing::PumpUntil(
        [&] { return MaxDifference(display_->GetFrame(), expected) == 0; }, 5000);
  }

  // Feeds a picture and waits for the display to keep it (turned by the
  // display's angle when one is given).
  bool Show(const cv::Mat& bgr, int rotateCode = -1) {
    Feed(bgr);
    cv::Mat expected = bgr;
    if (rotateCode >= 0) cv::rotate(bgr, expected, rotateCode);
    return WaitForFrame(expected);
  }

  void Pump() { w32::testing::PumpPending(); }

  HWND parent_ = nullptr;
  std::unique_ptr<CShowVideoPro> display_;
};

}  // namespace displaytest
