// CTcpRemoteData: the frame source for a camera behind a frame server on
// the network. A reader thread keeps one connection and asks for frame
// after frame (JPEG, decoded into the current frame); sizes and properties
// go through short query connections of their own, one exchange each,
// while the caller waits.
//
// id1 is the server text: a dotted IPv4 address, optionally ":" and the
// port (6000 until a set-up gives one). id2 is the stream code: "10", "11",
// "20" or "21", a single character c standing for "1c".
//
// Frames reach a display through the FrameSlot bound with SetFrameSlot
// (24-bit rows bottom-up, tagged RGB24, dropped while the slot still holds
// an untaken frame), through IGrabData, or as a posted notice to a window.
#pragma once

#include "capture/framesource/current_frame.h"
#include "capture/framesource/grab_data.h"
#include "capture/framesource/video_base_class.h"
#include "capture/tcp/tcp_link.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CTcpRemoteData : public CVideoBaseClass, public IGrabData {
 public:
  // States.
  static constexpr int kCreated = 0;
  static constexpr int kSetUp = 1;     // the server answered a connection
  static constexpr int kRunning = 2;   // the reader thread runs

  // Starts Winsock (2.2).
  CTcpRemoteData();
  // Stops the reader and cleans Winsock up.
  ~CTcpRemoteData() override;

  HRESULT SetupVideo(const wchar_t* id1, const wchar_t* id2, const wchar_t* text, HWND window,
                     BYTE stillPin, int index) override;
  bool Run() override;
  bool Stop() override;
  int GetState() override { return state_.load(); }
  void SetFrameSlot(mvcam::FrameSlot* slot) override;

  int GetFormatCount() override;
  int GetDeviceFormatCount(const wchar_t* id1, const wchar_t* id2, int index) override;
  int GetResolutionAt(int n, int* width, int* height) override;
  int GetDeviceResolutionAt(const wchar_t* id1, const wchar_t* id2, int index, int n, int* width,
                            int* height) override;
  int CountDevicesById(const wchar_t* id1, const wchar_t* id2) override;
  // Before a set-up the size (or index) waits and is sent by the next
  // successful SetupVideo; the result is then 1.
  HRESULT SetResolution(int width, int height) override;
  HRESULT SetResolutionIndex(int n) override;
  // The current frame's size; the outputs stay untouched without a frame.
  void GetResolution(int* width, int* height) override;

  // Property exchanges: 0 when the server answered, E_FAIL when there is no
  // server address or the exchange failed (outputs then untouched). The
  // value given to SetVideoProcAmp is not written back.
  HRESULT SetVideoProcAmp(LONG property, LONG* value) override;
  HRESULT GetVideoProcAmp(LONG property, LONG* value, LONG* flags) override;
  HRESULT GetVideoProcAmpRange(LONG property, LONG* min, LONG* max, LONG* step,
                               LONG* defaultValue, LONG* flags) override;
  HRESULT SetCameraControl(LONG property, LONG value) override;
  HRESULT GetCameraControl(LONG property, LONG* value, LONG* flags) override;
  HRESULT GetCameraControlRange(LONG property, LONG* min, LONG* max, LONG* step,
                                LONG* defaultValue, LONG* flags) override;

  // IGrabData: the current frame, rows bottom-up, into `receiver`; false
  // without a frame.
  bool PushFrame(mvcam::CBGR24Data* receiver) override;
  cv::Mat GetCurrentFrame() override;

  // Each new frame is announced to `window` with `message` (wParam and
  // lParam 0); a null window announces nothing.
  void SetNotifyWindow(HWND window, UINT message);

  // One query exchange on a connection of its own (the caller waits); true
  // when the server's reply arrived whole and was taken. Refused (false)
  // while another query runs.
  bool SendTcpQuery(const char* data, int type, const std::string& host, int streamCode, int port);
  // Makes sure the size list is that of (id1, id2), asking the server when
  // it is not; false when the codes are empty or the query fails.
  bool EnsureRemoteResolutions(const wchar_t* id1, const wchar_t* id2);

 protected:
  // Bounds of every network wait; tests shorten them.
  DWORD connectTimeoutMs_ = 3000;
  DWORD receiveTimeoutMs_ = 5000;

 private:
  // Sends one request on `link` and takes its reply into `body` (capacity
  // bytes); false on a send or receive failure, a reply longer than the
  // buffer or one that does not hold together.
  bool Exchange(mvcam::tcp::TcpLink& link, int type, const char* data, int streamCode,
                char* body, int capacity);
  void TakeReply(const char* body, int length, bool* wellFormed);
  void TcpReaderThread();
  bool ReconnectReader();
  bool EnsureResolutions(const std::string& server, std::string code);
  // The size list, once it is that of the source's own server and code.
  bool EnsureOwnResolutions();
  bool ReadProperty(int type, LONG property, int (&values)[6]);
  // One property exchange of either block (`type` is the request code); the
  // public property calls differ only in the code they send.
  HRESULT WriteProperty(int type, LONG property, LONG value);
  HRESULT ReadPropertyValue(int type, LONG property, LONG* value, LONG* flags);
  HRESULT ReadPropertyRange(int type, LONG property, LONG* min, LONG* max, LONG* step,
                            LONG* defaultValue, LONG* flags);

  std::atomic<int> streamCode_{10};
  std::string queriedHost_;
  int queriedStreamCode_ = 0;
  std::atomic<int> state_{kCreated};
  std::string host_;
  int port_ = 6000;
  std::atomic<bool> stop_{false};
  std::thread reader_;

  // The last decoded frame, under its own lock.
  mvcam::CurrentFrame frame_;

  // Guards what replies write besides frames: the size list and the two
  // blocks of six property values (minimum, maximum, step, default, flags,
  // current value).
  std::mutex replyLock_;
  std::vector<std::pair<int, int>> resolutions_;
  int cameraControlValues_[6] = {};
  int videoProcAmpValues_[6] = {};

  // Held while a query exchange runs.
  std::mutex queryLock_;

  // The reader's connection; replaced by the reader, interrupted by Stop.
  std::mutex linkLock_;
  std::condition_variable stopWake_;
  mvcam::tcp::TcpLink readerLink_;

  int pendingIndex_ = -1;
  int pendingWidth_ = -1;
  int pendingHeight_ = -1;
  bool pendingFlag_ = false;
  bool winsockStarted_ = false;
};

namespace mvcam {
// A new CTcpRemoteData: the hook by which the device holder's factory makes
// source kind 1.
std::unique_ptr<CVideoBaseClass> NewTcpFrameSource();
}  // namespace mvcam
