// Helpers of the recorder's tests: pictures to record from a fixed image or
// from a virtual camera, as the preview display would compose them.
#pragma once

#include "capture/handoff/frame_slot.h"
#include "capture/handoff/yuy2_to_bgr.h"
#include "capture/record/recording_frames.h"
#include "capture/usbcamera/usb_camera.h"

#include <w32/com.h>
#include <w32/error.h>
#include <w32/dshow.h>
#include <w32/imaging.h>
#include <w32/sync.h>

#include <ck_test/com.h>
#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace recordtest {

using ck_test::ComScope;

using CameraFile = ck_test::VirtualCameraFile;

// The pixel bytes are stored blue, green, red. With one colour throughout, the order of the rows
// makes no difference.
inline w32::Image SolidImage(int width, int height, BYTE r, BYTE g, BYTE b) {
  w32::Image image;
  image.Create(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* row = static_cast<BYTE*>(image.GetPixelAddress(0, y));
    for (int x = 0; x < width; ++x) {
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
  return image;
}

// The negative height makes the copy top-down. Going row by row through GetPixelAddress lets the
// source have another row order or pitch. Depths of whole bytes are assumed, and an empty source
// gives an empty copy.
inline w32::Image CopyImage(const w32::Image& source) {
  w32::Image copy;
  if (source.IsNull()) return copy;
  copy.Create(source.GetWidth(), -source.GetHeight(), source.GetBPP());
  size_t bytes = static_cast<size_t>(source.GetWidth()) * static_cast<size_t>(source.GetBPP() / 8);
  for (int y = 0; y < source.GetHeight(); ++y)
    std::memcpy(copy.GetPixelAddress(0, y), source.GetPixelAddress(0, y), bytes);
  return copy;
}

// A display that always has the same picture (or none).
class PictureFrames : public mvcam::IRecordingFrames {
 public:
  explicit PictureFrames(w32::Image picture) : picture_(std::move(picture)) {}
  std::atomic<bool> recording{true};
  std::atomic<int> composed{0};

  void ComposeForRecording(w32::Image* image) override {
    if (!recording) return;
    // Counted before the picture is looked at, so the number tells how often the display was asked
    // even when it has nothing to give.
    ++composed;
    image->Destroy();
    std::lock_guard<std::mutex> lock(lock_);
    // The caller gets a copy of its own, as picture_ has to serve the next call too.
    if (!picture_.IsNull()) *image = CopyImage(picture_);
  }
  void SetPicture(w32::Image picture) {
    std::lock_guard<std::mutex> lock(lock_);
    picture_ = std::move(picture);
  }

 private:
  std::mutex lock_;
  w32::Image picture_;
};

// A display over a running camera: a worker takes each YUY2 frame from
// the camera's slot and keeps it as the newest picture.
class CameraFrames : public mvcam::IRecordingFrames {
 public:
  CameraFrames(const wchar_t* vid, const wchar_t* pid) {
    camera_.SetFrameSlot(&slot_);
    setup_ = camera_.SetupVideo(vid, pid, nullptr, nullptr, 0, 0);
    // The worker starts only when both setup and Run succeeded, so running() also tells a test
    // whether the camera came up.
    if (SUCCEEDED(setup_) && camera_.Run()) worker_ = std::thread([this] { Work(); });
  }
  ~CameraFrames() override {
    // The order matters: the worker is joined before the camera stops, and the camera lets go of
    // slot_ before that member is destroyed.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    camera_.Stop();
    camera_.SetFrameSlot(nullptr);
  }
  bool running() const { return worker_.joinable(); }
  std::atomic<bool> recording{true};
  std::atomic<int> frames{0};

  void ComposeForRecording(w32::Image* image) override {
    if (!recording) return;
    image->Destroy();
    std::lock_guard<std::mutex> lock(lock_);
    if (!newest_.IsNull()) *image = CopyImage(newest_);
  }
  bool WaitForFrames(int count, DWORD ms = 3000) {
    // The unsigned difference of tick counts stays right when the counter wraps. `frames` counts
    // from construction, so `count` is a total and not a number of further frames.
    DWORD start = GetTickCount();
    while (frames < count && GetTickCount() - start < ms) Sleep(2);
    return frames >= count;
  }

 private:
  void Work() {
    std::vector<BYTE> bgr;
    while (!stop_) {
      if (!mvcam::FrameSlotHasNewFrame(slot_)) {
        Sleep(2);
        continue;
      }
      int w = slot_.width, h = slot_.height;
      bgr.resize(static_cast<size_t>(w) * h * 3);
      bool ok = mvcam::ConvertYuy2ToBgr(slot_.data.get(), slot_.length, bgr.data(), w, h);
      // The slot's data is read only before this call. It is made before `ok` is tested, so a
      // frame that cannot be converted is dropped and not tried again.
      mvcam::MarkFrameSlotTaken(slot_);
      if (!ok) continue;
      w32::Image picture;
      // Top-down, to match the row order in which `bgr` is copied.
      picture.Create(w, -h, 24);
      for (int y = 0; y < h; ++y)
        std::memcpy(picture.GetPixelAddress(0, y), bgr.data() + static_cast<size_t>(y) * w * 3,
                    static_cast<size_t>(w) * 3);
      // The picture is finished outside the lock, so ComposeForRecording waits only for the move.
      // `frames` goes up after it, so a successful WaitForFrames means that newest_ is filled.
      std::lock_guard<std::mutex> lock(lock_);
      newest_ = std::move(picture);
      ++frames;
    }
  }

  CUSBCamra camera_;
  mvcam::FrameSlot slot_;
  HRESULT setup_ = E_FAIL;
  std::atomic<bool> stop_{false};
  std::thread worker_;
  std::mutex lock_;
  w32::Image newest_;
};

// Widens each char without decoding, which suits ASCII paths.
inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace recordtest
