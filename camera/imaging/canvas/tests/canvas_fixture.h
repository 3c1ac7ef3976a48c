// A preview canvas under a headless parent window, with frames whose
// pixels say where they came from.
#pragma once

#include "imaging/canvas/object_container.h"

#include <w32/testing/ui.h>
#include <w32/user.h>

#include <ck_test/popup_window.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace canvastest {

// A BGR frame whose pixel (x, y) encodes x and y.
inline cv::Mat Pattern(int W, int H) {
  cv::Mat m(H, W, CV_8UC3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      m.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(x % 251), static_cast<uint8_t>(y % 241),
                                        static_cast<uint8_t>((x * 7 + y * 13) % 256));
  return m;
}

inline COLORREF PatternColour(int x, int y) {
  return RGB((x * 7 + y * 13) % 256, y % 241, x % 251);
}

// Double clicks the canvas reported to its parent.
inline int& ParentDoubleClicks() {
  static int count = 0;
  return count;
}

inline LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == mvcam::kCanvasDoubleClick) ++ParentDoubleClicks();
  return DefWindowProcW(h, m, w, l);
}

class CanvasTest : public ::testing::Test {
 protected:
  // A canvas whose client area is `cw` x `ch` (a bordered window 2 pixels
  // larger), under a visible parent.
  void MakeCanvas(int cw, int ch) {
    parent_ = ck_test::MakePopupWindow(L"CanvasTestParent", ParentProc, cw + 40, ch + 40);
    ASSERT_NE(parent_, nullptr);
    canvas_ = std::make_unique<mvcam::CObjectContainer>();
    ASSERT_TRUE(canvas_->Create(parent_, RECT{0, 0, cw + 2, ch + 2}, 0xFFFF));
    hwnd_ = canvas_->GetSafeHwnd();
    Pump();
  }
  void TearDown() override {
    // CK_CANVAS_DUMP=<folder> keeps a picture of each test's last screen.
    if (const char* dir = std::getenv("CK_CANVAS_DUMP")) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string path = std::string(dir) + "/" + info->test_suite_name() + "." + info->name() + ".png";
      w32::testing::DumpWindowPng(parent_, std::wstring(path.begin(), path.end()).c_str());
    }
    canvas_.reset();
    if (parent_) DestroyWindow(parent_);
    Pump();
  }
  void Pump() { w32::testing::PumpPending(); }
  // A second press soon after one at the same place is a double click:
  // Click() and Drag() forget the last click first.
  void Click(int x, int y) {
    w32::testing::ForgetLastClick();
    Mouse(WM_LBUTTONDOWN, x, y);
    Mouse(WM_LBUTTONUP, x, y);
  }
  void Mouse(UINT message, int x, int y, int wheel = 0) {
    ASSERT_TRUE(w32::testing::InjectMouse(hwnd_, message, x, y, wheel));
    Pump();
  }
  // A left-button drag from one window point to another.
  void Drag(POINT from, POINT to) {
    w32::testing::ForgetLastClick();
    Mouse(WM_MOUSEMOVE, from.x, from.y);
    Mouse(WM_LBUTTONDOWN, from.x, from.y);
    Mouse(WM_MOUSEMOVE, to.x, to.y);
    Mouse(WM_LBUTTONUP, to.x, to.y);
  }
  COLORREF Shown(int x, int y) { return w32::testing::WindowPixel(hwnd_, x, y); }

  HWND parent_ = nullptr;
  HWND hwnd_ = nullptr;
  std::unique_ptr<mvcam::CObjectContainer> canvas_;
};

}  // namespace canvastest
