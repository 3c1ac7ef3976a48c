// CPQNStreamerData: the frame source for a network camera streamer that is
// reached only through the outside streamer library. A client thread polls
// the library and fetches JPEG frames; a decode thread turns them into the
// current frame. A frame that comes while the last one is still being
// decoded is dropped.
//
// id1 is the streamer's network address (at most 19 ANSI characters). The
// library is loaded from the camera library's own folder when the source
// is made, and stays loaded for its life.
//
// Frames reach a display through the FrameSlot bound with SetFrameSlot
// (24-bit rows bottom-up, tagged RGB24), through IGrabData, or as a posted
// notice to a window. GetGraphEvent reports kind 1 once the client thread
// gave the connection up.
#pragma once

#include "capture/framesource/current_frame.h"
#include "capture/framesource/grab_data.h"
#include "capture/framesource/video_base_class.h"
#include "capture/streamer/pending_frame.h"
#include "capture/streamer/streamer_library.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CPQNStreamerData : public CVideoBaseClass, public IGrabData {
 public:
  static constexpr int kCreated = 0;
  static constexpr int kSetUp = 1;
  static constexpr int kRunning = 2;  // the worker threads run
  // Room of the address, terminator included.
  static constexpr size_t kAddressBytes = 20;
  // The client thread gives a silent streamer up after this many poll
  // time-outs in a row.
  static constexpr int kMaxPollTimeouts = 50;
  static constexpr int kPollTimeoutMs = 500;

  // Loads "PQN_WMP.dll" from the camera library's folder and binds it.
  CPQNStreamerData();
  // The same from another folder (with its trailing separator).
  explicit CPQNStreamerData(const std::wstring& libraryFolder);
  ~CPQNStreamerData() override;

  // 1 without the library or without an address; E_FAIL for an address
  // longer than 19 ANSI characters (nothing changes then).
  HRESULT SetupVideo(const wchar_t* id1, const wchar_t* id2, const wchar_t* text, HWND window,
                     BYTE stillPin, int index) override;
  bool Run() override;
  bool Stop() override;
  int GetState() override { return state_.load(); }
  void SetFrameSlot(mvcam::FrameSlot* slot) override { frame_.BindSlot(slot); }

  int GetFormatCount() override;
  int GetDeviceFormatCount(const wchar_t* id1, const wchar_t* id2, int index) override;
  int GetResolutionAt(int n, int* width, int* height) override;
  int GetDeviceResolutionAt(const wchar_t* id1, const wchar_t* id2, int index, int n, int* width,
                            int* height) override;
  int CountDevicesById(const wchar_t* id1, const wchar_t* id2) override;
  HRESULT SetResolution(int width, int height) override;
  void GetResolution(int* width, int* height) override;
  HRESULT SetResolutionIndex(int n) override;

  HRESULT SetCameraControl(LONG property, LONG value) override;
  HRESULT GetCameraControl(LONG property, LONG* value, LONG* flags) override;
  HRESULT GetCameraControlRange(LONG property, LONG* min, LONG* max, LONG* step,
                                LONG* defaultValue, LONG* flags) override;
  // Kind: the connection-lost flag; false without an address.
  bool GetGraphEvent(int* kind, int* code) override;

  // Nothing while stopped.
  bool PushFrame(mvcam::CBGR24Data* receiver) override;
  cv::Mat GetCurrentFrame() override;

  void SetNotifyWindow(HWND window, UINT message) { frame_.SetNotifyWindow(window, message); }

  // Connects to `address` (the connection is kept) and reads its sizes;
  // false when the connect fails or the streamer reports no size.
  bool ConnectByName(const wchar_t* address);
  // The library's control id for a camera-control property; -1 for none.
  static int MapCameraControl(LONG property);

 private:
  // The ability call: adds the enabled sizes to the list; the number
  // added, or the call's own non-zero result when it fails.
  int ReadAbility();
  // The library's connect to `address` (8-bit) with the access text; the
  // connection becomes this source's. False, with the code on the console,
  // when it fails.
  bool Connect(const char* address);
  // Reads control `id` into `control`; false when that fails.
  bool ReadControl(int id, mvcam::streamer::VideoControl* control);
  void StreamerClientThread();
  void StreamerDecodeThread();

  int abilityFlag_ = 0;
  std::vector<std::pair<int, int>> resolutions_;
  std::atomic<int> state_{kCreated};
  std::atomic<bool> stop_{false};
  std::thread clientThread_;
  std::thread decodeThread_;
  mvcam::CurrentFrame frame_;
  std::atomic<int> connection_{0};
  std::atomic<int> connectionLost_{0};
  int pendingHeight_ = -1;
  int pendingWidth_ = -1;
  char address_[kAddressBytes] = {};
  mvcam::streamer::PendingFrame pendingFrame_;
  mvcam::streamer::StreamerLibrary library_;
};

namespace mvcam {
// A new CPQNStreamerData: the hook by which the device holder's factory
// makes source kind 2.
std::unique_ptr<CVideoBaseClass> NewStreamerFrameSource();
}  // namespace mvcam
