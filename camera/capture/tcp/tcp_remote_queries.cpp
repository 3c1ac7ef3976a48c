// Query exchanges of the frame-server source: the size list, the capture
// size and the camera's properties.
#include "capture/tcp/frame_reply.h"
#include "capture/tcp/frame_request.h"
#include "capture/tcp/server_text.h"
#include "capture/tcp/tcp_remote_data.h"

#include <vector>

namespace {

// Puts size, capture-size and property calls to the server as one request each, on a connection
// separate from the reader's. The calls end in SendTcpQuery, whose Exchange stores the reply
// through TakeReply in the size list or a block of six values; the caller then reads that member
// under replyLock_. So replyLock_ must be free while a query runs, whereas queryLock_ is held
// throughout it and turns a second query away instead of queueing it. The size list is kept
// between calls, and host_ stays empty until a set-up has parsed a server text.
constexpr size_t kMaxServerText = 259;

}  // namespace

bool CTcpRemoteData::SendTcpQuery(const char* data, int type, const std::string& host,
                                  int streamCode, int port) {
  // Declared before the link and the buffer, so both are gone before the lock is released. Stop,
  // when it finds no reader running, waits on this same lock.
  std::unique_lock<std::mutex> running(queryLock_, std::try_to_lock);
  if (!running.owns_lock()) return false;
  mvcam::tcp::TcpLink link;
  if (!link.Connect(host, port, connectTimeoutMs_, receiveTimeoutMs_)) return false;
  std::vector<char> body(mvcam::tcp::kQueryBodyBytes);
  bool done = Exchange(link, type, data, streamCode, body.data(), mvcam::tcp::kQueryBodyBytes);
  link.ShutdownSend();
  return done;
}

bool CTcpRemoteData::EnsureRemoteResolutions(const wchar_t* id1, const wchar_t* id2) {
  std::string server;
  if (!mvcam::tcp::WideToAnsi(id1, kMaxServerText, &server)) return false;
  return EnsureResolutions(server, mvcam::tcp::StreamCodeText(id2));
}

// Asks the server only when the kept list does not fit. With code 10 queried before, "20" on the
// same host is answered from the list (last digit 0), while "21" starts a new query.
bool CTcpRemoteData::EnsureResolutions(const std::string& server, std::string code) {
  // Also guards code.back() below, which is undefined on an empty string.
  if (code.empty()) return false;
  std::string host;
  // A server text without a port leaves this value as it is, so the source's own port applies.
  int port = port_;
  mvcam::tcp::SplitServerText(server, &host, &port);
  int streamCode = mvcam::tcp::StreamCodeOf(code);
  if (streamCode < 0) streamCode = 10;
  {
    // The scope ends before the query: TakeReply locks replyLock_ on this same thread for each
    // size, and a std::mutex locked twice would deadlock.
    std::lock_guard<std::mutex> lock(replyLock_);
    // Codes 10 and 20 (11 and 21) share one list, and the port is not
    // compared: one server per host.
    if (!resolutions_.empty() && host == queriedHost_ &&
        std::to_string(queriedStreamCode_).back() == code.back())
      return true;
    // The key is stored before the answer is known. If the query fails, the list stays empty and
    // the test above asks again next time. The clearing is needed because TakeReply only appends.
    queriedHost_ = host;
    queriedStreamCode_ = streamCode;
    resolutions_.clear();
  }
  return SendTcpQuery(mvcam::tcp::kFourSpaces, mvcam::tcp::kAskSizes, host, streamCode, port);
}

bool CTcpRemoteData::EnsureOwnResolutions() {
  if (host_.empty()) return false;
  return EnsureResolutions(host_ + ":" + std::to_string(port_), std::to_string(streamCode_));
}

int CTcpRemoteData::GetFormatCount() {
  if (!EnsureOwnResolutions()) return -1;
  std::lock_guard<std::mutex> lock(replyLock_);
  // 0 means the server answered without sizes; -1 means there was no answer or no server address.
  return static_cast<int>(resolutions_.size());
}

int CTcpRemoteData::GetDeviceFormatCount(const wchar_t* id1, const wchar_t* id2, int) {
  if (!EnsureRemoteResolutions(id1, id2)) return -1;
  std::lock_guard<std::mutex> lock(replyLock_);
  return static_cast<int>(resolutions_.size());
}

namespace {

int EntryAt(const std::vector<std::pair<int, int>>& list, int n, int* width, int* height) {
  // The lock was released between the query and this read, so the list may have changed meanwhile;
  // the index is checked against its present length.
  if (n < 0 || n >= static_cast<int>(list.size())) return -1;
  if (width) *width = list[static_cast<size_t>(n)].first;
  if (height) *height = list[static_cast<size_t>(n)].second;
  return 0;
}

}  // namespace

int CTcpRemoteData::GetResolutionAt(int n, int* width, int* height) {
  if (!EnsureOwnResolutions()) return -1;
  std::lock_guard<std::mutex> lock(replyLock_);
  return EntryAt(resolutions_, n, width, height);
}

int CTcpRemoteData::GetDeviceResolutionAt(const wchar_t* id1, const wchar_t* id2, int, int n,
                                          int* width, int* height) {
  if (!EnsureRemoteResolutions(id1, id2)) return -1;
  std::lock_guard<std::mutex> lock(replyLock_);
  return EntryAt(resolutions_, n, width, height);
}

// Does not enumerate: one device is reported when a size list is at hand or the server answers,
// otherwise none.
int CTcpRemoteData::CountDevicesById(const wchar_t* id1, const wchar_t* id2) {
  return EnsureRemoteResolutions(id1, id2) ? 1 : 0;
}

HRESULT CTcpRemoteData::SetResolution(int width, int height) {
  if (host_.empty()) {
    // The newer wish replaces the older: storing a size clears a waiting index, and
    // SetResolutionIndex does the reverse.
    pendingFlag_ = true;
    pendingWidth_ = width;
    pendingHeight_ = height;
    pendingIndex_ = -1;
    return 1;
  }
  mvcam::tcp::CommandData data = mvcam::tcp::SizeData(width, height);
  return SendTcpQuery(data.text, mvcam::tcp::kSetSize, host_, streamCode_, port_) ? 0 : E_FAIL;
}

HRESULT CTcpRemoteData::SetResolutionIndex(int n) {
  if (host_.empty()) {
    pendingFlag_ = true;
    pendingIndex_ = n;
    pendingWidth_ = -1;
    pendingHeight_ = -1;
    return 1;
  }
  int width, height;
  // The index is turned into a size first, which may cost a query of its own. That query has
  // ended, and its lock is free, before SetResolution sends the second.
  if (GetResolutionAt(n, &width, &height) != 0) return E_FAIL;
  return SetResolution(width, height);
}

bool CTcpRemoteData::ReadProperty(int type, LONG property, int (&values)[6]) {
  mvcam::tcp::CommandData data = mvcam::tcp::PropertyData(property);
  if (!SendTcpQuery(data.text, type, host_, streamCode_, port_)) return false;
  // The reader's replies pass through TakeReply too, so the six values are copied under the lock
  // as one consistent set.
  std::lock_guard<std::mutex> lock(replyLock_);
  const int* source = type == mvcam::tcp::kGetCameraControl ? cameraControlValues_
                                                             : videoProcAmpValues_;
  for (int i = 0; i < 6; ++i) values[i] = source[i];
  return true;
}

namespace {

void Put(LONG* out, int value) {
  if (out) *out = value;
}

}  // namespace

HRESULT CTcpRemoteData::WriteProperty(int type, LONG property, LONG value) {
  // Unlike a capture size, a property value is not kept for a later set-up.
  if (host_.empty()) return E_FAIL;
  mvcam::tcp::CommandData data = mvcam::tcp::PropertyValueData(property, value);
  return SendTcpQuery(data.text, type, host_, streamCode_, port_) ? 0 : E_FAIL;
}

HRESULT CTcpRemoteData::ReadPropertyValue(int type, LONG property, LONG* value, LONG* flags) {
  int v[6];
  if (host_.empty() || !ReadProperty(type, property, v)) return E_FAIL;
  // The current value comes last in the block, after the flags; the four range values come first.
  Put(value, v[5]);
  Put(flags, v[4]);
  return 0;
}

HRESULT CTcpRemoteData::ReadPropertyRange(int type, LONG property, LONG* min, LONG* max,
                                          LONG* step, LONG* defaultValue, LONG* flags) {
  int v[6];
  if (host_.empty() || !ReadProperty(type, property, v)) return E_FAIL;
  Put(min, v[0]);
  Put(max, v[1]);
  Put(step, v[2]);
  Put(defaultValue, v[3]);
  Put(flags, v[4]);
  return 0;
}

HRESULT CTcpRemoteData::SetVideoProcAmp(LONG property, LONG* value) {
  if (!value) return E_POINTER;
  return WriteProperty(mvcam::tcp::kSetVideoProcAmp, property, *value);
}

HRESULT CTcpRemoteData::GetVideoProcAmp(LONG property, LONG* value, LONG* flags) {
  return ReadPropertyValue(mvcam::tcp::kGetVideoProcAmp, property, value, flags);
}

HRESULT CTcpRemoteData::GetVideoProcAmpRange(LONG property, LONG* min, LONG* max, LONG* step,
                                             LONG* defaultValue, LONG* flags) {
  // Sends the same request code as GetVideoProcAmp: one reply carries range, flags and current
  // value, and the two calls pick different entries.
  return ReadPropertyRange(mvcam::tcp::kGetVideoProcAmp, property, min, max, step, defaultValue,
                           flags);
}

HRESULT CTcpRemoteData::SetCameraControl(LONG property, LONG value) {
  return WriteProperty(mvcam::tcp::kSetCameraControl, property, value);
}

HRESULT CTcpRemoteData::GetCameraControl(LONG property, LONG* value, LONG* flags) {
  return ReadPropertyValue(mvcam::tcp::kGetCameraControl, property, value, flags);
}

HRESULT CTcpRemoteData::GetCameraControlRange(LONG property, LONG* min, LONG* max, LONG* step,
                                              LONG* defaultValue, LONG* flags) {
  return ReadPropertyRange(mvcam::tcp::kGetCameraControl, property, min, max, step,
                           defaultValue, flags);
}
