// A session over scripted cameras and scripted holders.
#pragma once

#include "api/session/session.h"
#include "scripted_camera_queries.h"
#include "scripted_slot_holder.h"

#include <w32/user.h>

#include <gtest/gtest.h>

#include <memory>

namespace mvcam {

class SessionTest : public ::testing::Test {
 protected:
  // A document camera 3C4D:A640 of model type 4 reporting 640x480 and
  // 3742x2806 (YUY2 and MJPG) with a still output, and a portrait camera
  // 1E4E:01F4 of model type 2; no third camera.
  static std::vector<scripted::Camera> TwoCameras() {
    auto document = scripted::MakeCamera(L"3C4D", L"A640", 4, 6, {{640, 480}, {3742, 2806}});
    document.mjpgSizes = {{640, 480}, {3742, 2806}};
    document.stillPin = true;
    auto portrait = scripted::MakeCamera(L"1E4E", L"01F4", 3, 10, {{640, 480}, {1280, 720}});
    return {document, portrait};
  }

  void SetUp() override {
    scripted::SetCameras(TwoCameras());
    scripted::SetHolderScript({});
    scripted::SetHolderCreationFails(false);
  }

  // A session with its three slots discovered.
  CMVCameraInterfacePrivate& Discovered() {
    session_ = std::make_unique<CMVCameraInterfacePrivate>();
    session_->DiscoverDocumentSlot();
    session_->DiscoverPortraitSlot();
    session_->DiscoverThirdSlot();
    return *session_;
  }

  const scripted::HolderJournal& Journal(size_t i = 0) {
    static const scripted::HolderJournal kNone;
    auto& all = scripted::HolderJournals();
    return i < all.size() ? *all[i] : kNone;
  }

  // A stand-in window handle; no window of the system has it.
  static HWND Window(uintptr_t n) { return reinterpret_cast<HWND>(n); }

  // A real (headless) popup window whose client area is width x height.
  static HWND PopupWindow(int width, int height) {
    static const ATOM registered = [] {
      WNDCLASSW cls = {};
      cls.lpfnWndProc = DefWindowProcW;
      cls.lpszClassName = L"SessionTestWindow";
      return RegisterClassW(&cls);
    }();
    (void)registered;
    return CreateWindowExW(0, L"SessionTestWindow", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
  }

  std::unique_ptr<CMVCameraInterfacePrivate> session_;
};

}  // namespace mvcam
