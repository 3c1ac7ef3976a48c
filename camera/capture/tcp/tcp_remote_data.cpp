// Set-up, running and stopping of the frame-server source, its reader
// thread and its current frame.
#include "capture/tcp/tcp_remote_data.h"

#include "capture/tcp/frame_reply.h"
#include "capture/tcp/frame_request.h"
#include "capture/tcp/server_text.h"

#include <chrono>

using mvcam::tcp::TcpLink;

namespace {

// Server texts are at most this many ANSI bytes.
constexpr size_t kMaxServerText = 259;
// Wait between two failed reconnects of the reader.
constexpr auto kReconnectPause = std::chrono::milliseconds(100);

}  // namespace

CTcpRemoteData::CTcpRemoteData() {
  WSADATA data;
  winsockStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CTcpRemoteData::~CTcpRemoteData() {
  Stop();
  if (winsockStarted_) WSACleanup();
}

HRESULT CTcpRemoteData::SetupVideo(const wchar_t* id1, const wchar_t* id2, const wchar_t*, HWND,
                                   BYTE, int) {
  Stop();
  std::string server;
  if (!mvcam::tcp::WideToAnsi(id1, kMaxServerText, &server)) return E_FAIL;
  mvcam::tcp::SplitServerText(server, &host_, &port_);
  int code = mvcam::tcp::StreamCodeOf(mvcam::tcp::StreamCodeText(id2));
  if (code < 0) return E_FAIL;
  streamCode_ = code;

  stop_ = false;
  // A reachability test only: the reader makes its own connection.
  TcpLink probe;
  if (!probe.Connect(host_, port_, connectTimeoutMs_, receiveTimeoutMs_)) return E_FAIL;
  probe.ShutdownSend();
  probe.Close();

  state_ = kSetUp;
  if (pendingFlag_) {
    if (pendingWidth_ > 0 && pendingHeight_ > 0)
      SetResolution(pendingWidth_, pendingHeight_);
    else if (pendingIndex_ > 0)
      SetResolutionIndex(pendingIndex_);
  }
  pendingFlag_ = false;
  return 0;
}

bool CTcpRemoteData::Run() {
  if (reader_.joinable()) return state_ == kRunning;
  if (state_ != kSetUp) return false;
  TcpLink link;
  if (!link.Connect(host_, port_, connectTimeoutMs_, receiveTimeoutMs_)) return false;
  {
    std::lock_guard<std::mutex> lock(linkLock_);
    readerLink_ = std::move(link);
  }
  stop_ = false;
  reader_ = std::thread([this] { TcpReaderThread(); });
  state_ = kRunning;
  return true;
}

bool CTcpRemoteData::Stop() {
  if (reader_.joinable() && state_ == kRunning) {
    {
      std::lock_guard<std::mutex> lock(linkLock_);
      stop_ = true;
      // Wakes a reader that waits for a reply or between reconnects.
      readerLink_.Interrupt();
    }
    stopWake_.notify_all();
    reader_.join();
    {
      std::lock_guard<std::mutex> lock(linkLock_);
      readerLink_.ShutdownSend();
      readerLink_.Close();
    }
    state_ = kSetUp;
  } else {
    // A query running on another thread ends within its time-outs.
    std::lock_guard<std::mutex> wait(queryLock_);
  }
  return true;
}

void CTcpRemoteData::SetFrameSlot(mvcam::FrameSlot* slot) { frame_.BindSlot(slot); }

void CTcpRemoteData::SetNotifyWindow(HWND window, UINT message) { frame_.SetNotifyWindow(window, message); }

void CTcpRemoteData::TcpReaderThread() {
  // One body buffer for the thread's life; each frame is received into it
  // and parsed in place.
  std::vector<char> body(mvcam::tcp::kReaderBodyBytes);
  while (!stop_) {
    while (!stop_ && Exchange(readerLink_, mvcam::tcp::kAskFrame, mvcam::tcp::kFourSpaces,
                              streamCode_, body.data(), mvcam::tcp::kReaderBodyBytes)) {
    }
    if (stop_) break;
    // The exchange broke (or the reply was refused): a new connection.
    if (!ReconnectReader()) {
      std::unique_lock<std::mutex> lock(linkLock_);
      stopWake_.wait_for(lock, kReconnectPause, [this] { return stop_.load(); });
    }
  }
}

bool CTcpRemoteData::ReconnectReader() {
  {
    std::lock_guard<std::mutex> lock(linkLock_);
    readerLink_.Close();
  }
  TcpLink link;
  if (!link.Connect(host_, port_, connectTimeoutMs_, receiveTimeoutMs_)) return false;
  std::lock_guard<std::mutex> lock(linkLock_);
  // Stop sets the flag under this lock, so a link taken after it is never
  // missed by its interrupt.
  if (stop_) return false;
  readerLink_ = std::move(link);
  return true;
}

bool CTcpRemoteData::Exchange(TcpLink& link, int type, const char* data, int streamCode,
                              char* body, int capacity) {
  mvcam::tcp::FrameRequest request = mvcam::tcp::BuildFrameRequest(type, data, streamCode);
  if (!link.SendAll(request.prefix, sizeof(request.prefix)) ||
      !link.SendAll(request.body, request.bodyLength))
    return false;
  char lengthField[mvcam::tcp::kReplyLengthBytes];
  if (!link.ReceiveExact(lengthField, sizeof(lengthField), mvcam::tcp::kReplyPieceBytes))
    return false;
  int length = mvcam::tcp::ParseReplyLength(lengthField);
  // A reply longer than the buffer is refused whole; the caller drops the
  // connection, since its stream position is lost.
  if (length > capacity) return false;
  if (length > 0 && !link.ReceiveExact(body, length, mvcam::tcp::kReplyPieceBytes)) return false;
  bool wellFormed = false;
  TakeReply(body, length, &wellFormed);
  return wellFormed;
}

void CTcpRemoteData::TakeReply(const char* body, int length, bool* wellFormed) {
  std::vector<mvcam::tcp::ReplyRecord> records;
  *wellFormed = mvcam::tcp::SplitReplyRecords(body, length, &records);
  if (!*wellFormed) return;
  for (const auto& record : records) {
    switch (record.type) {
      case mvcam::tcp::kSizeRecord: {
        int width, height;
        mvcam::tcp::ParseSizeText(record, &width, &height);
        std::lock_guard<std::mutex> lock(replyLock_);
        resolutions_.emplace_back(width, height);
        break;
      }
      case mvcam::tcp::kJpegRecord:
        // An undecodable frame keeps the last good one.
        frame_.StoreJpeg(reinterpret_cast<const unsigned char*>(record.data),
                         static_cast<size_t>(record.length));
        break;
      case mvcam::tcp::kCameraControlRecord: {
        std::lock_guard<std::mutex> lock(replyLock_);
        mvcam::tcp::ParseSixValues(record, cameraControlValues_);
        break;
      }
      case mvcam::tcp::kVideoProcAmpRecord: {
        std::lock_guard<std::mutex> lock(replyLock_);
        mvcam::tcp::ParseSixValues(record, videoProcAmpValues_);
        break;
      }
      default:
        break;  // other record types are not ours
    }
  }
}

bool CTcpRemoteData::PushFrame(mvcam::CBGR24Data* receiver) { return frame_.PushTo(receiver); }

cv::Mat CTcpRemoteData::GetCurrentFrame() { return frame_.Copy(); }

void CTcpRemoteData::GetResolution(int* width, int* height) { frame_.Size(width, height); }
