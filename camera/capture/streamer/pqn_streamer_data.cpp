// Set-up, running and stopping of the streamer source, its two worker
// threads and its frames.
#include "capture/streamer/pqn_streamer_data.h"

#include "capture/streamer/access_text.h"

#include <w32/module.h>
#include <w32/sync.h>
#include <w32/text.h>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace mvcam::streamer;

namespace {

// The address of a static object lies inside the module that contains this code, so the lookup
// finds that module's folder even when another program's executable loaded it.
std::wstring OwnFolder() {
  static const char anchor = 0;
  return w32::ModuleFolderOf(&anchor);
}

void Print(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

CPQNStreamerData::CPQNStreamerData() : CPQNStreamerData(OwnFolder()) {}

CPQNStreamerData::CPQNStreamerData(const std::wstring& libraryFolder) : library_(libraryFolder) {}

// The workers must be joined before the library goes: the client thread calls through its entry
// points, and unloading the code under it would crash.
CPQNStreamerData::~CPQNStreamerData() {
  Stop();
  library_.Unbind();
}

HRESULT CPQNStreamerData::SetupVideo(const wchar_t* id1, const wchar_t*, const wchar_t*, HWND, BYTE,
                                     int) {
  if (!library_.loaded() || !id1) return 1;
  std::string address = w32::WideToMultiByte(id1, CP_ACP);
  // The address field holds 19 characters and a terminator; a longer one
  // would be cut into another streamer's address.
  if (address.size() >= kAddressBytes) return E_FAIL;
  // The old run ends before address_ is overwritten and before the state returns to kSetUp.
  Stop();
  // Clearing all 20 bytes first leaves a terminator after the copied address, which has at most
  // 19.
  std::memset(address_, 0, sizeof address_);
  std::memcpy(address_, address.data(), address.size());
  stop_ = false;
  state_ = kSetUp;
  return 0;
}

bool CPQNStreamerData::Run() {
  if (!library_.Has(kConnectDevice) || !library_.Has(kVideoBegin) || !library_.Has(kSerialBegin))
    return false;
  // A joinable client thread means a run is already under way. Starting again would assign over a
  // joinable std::thread, which terminates the program.
  if (clientThread_.joinable()) return state_ == kRunning;
  if (state_ != kSetUp) return false;

  if (!Connect(address_)) return false;
  const int connection = connection_;
  int code = library_.Get<ConnectionFn>(kVideoBegin)(connection);
  if (code != 0) {
    std::printf("open video stream fail, error code:%d\n", code);
    std::fflush(stdout);
    // The streamer would keep the half-open connection.
    if (library_.Has(kDisconnect)) library_.Get<ConnectionFn>(kDisconnect)(connection);
    connection_ = 0;
    return false;
  }
  // Sends the size chosen before there was a connection; the initial -1 values mean that none was
  // chosen.
  if (pendingWidth_ > 0 && pendingHeight_ > 0) SetResolution(pendingWidth_, pendingHeight_);

  // A frame the last run left undecoded is not this streamer's now.
  pendingFrame_.Take([](const uint8_t*, size_t) {});
  // Has to be cleared before the threads start: Stop leaves it true, and both loops would end at
  // once.
  stop_ = false;
  // A new connection: whatever the last one's client thread reported is
  // over.
  connectionLost_ = 0;
  clientThread_ = std::thread([this] { StreamerClientThread(); });
  decodeThread_ = std::thread([this] { StreamerDecodeThread(); });
  state_ = kRunning;
  return true;
}

// Raises the flag, then waits for both loops to see it; the client may first have to come back
// from a poll with its 500 ms time-out. The address is kept and the state returns to kSetUp, so
// Run can follow directly.
bool CPQNStreamerData::Stop() {
  if (clientThread_.joinable() && state_ == kRunning) {
    stop_ = true;
    decodeThread_.join();
    clientThread_.join();
    state_ = kSetUp;
    pendingWidth_ = -1;
    pendingHeight_ = -1;
    Print("CPQNStreamerData::Stop");
  }
  return true;
}

void CPQNStreamerData::StreamerClientThread() {
  if (!library_.Has(kPoll) || !library_.Has(kRequestVideoData) || !library_.Has(kReleaseVideoData) ||
      !library_.Has(kVideoEnd) || !library_.Has(kDisconnect))
    return;
  auto poll = library_.Get<PollFn>(kPoll);
  auto request = library_.Get<RequestVideoDataFn>(kRequestVideoData);
  auto release = library_.Get<ReleaseVideoDataFn>(kReleaseVideoData);
  // Not among the entry points required above, so it may be null and is tested before use.
  auto paramChange = library_.Get<GetParamChangeTypeFn>(kGetParamChangeType);
  const int connection = connection_;
  int timeouts = 0;
  while (!stop_) {
    int events = 0;
    int result = poll(connection, &events, kPollTimeoutMs);
    if (result == kPollConnectionLost) {
      connectionLost_ = 1;
      break;
    }
    if (result == kPollTimeout) {
      Print("PQN_RET_TIMEOUT ");
      // Only time-outs in a row count, as a ready poll resets the number: 50 of 500 ms make about
      // 25 seconds of silence.
      if (++timeouts >= kMaxPollTimeouts) {
        connectionLost_ = 1;
        break;
      }
      continue;
    }
    if (result != kPollReady) continue;
    timeouts = 0;
    if ((events & kEventParamChange) && paramChange) {
      int type = 0;
      paramChange(connection, &type);
      std::printf("Tave, -------------------------------para_change_type = 0x%x\n",
                  static_cast<unsigned>(type));
      std::fflush(stdout);
    }
    if (events & kEventVideo) {
      VideoData* data = nullptr;
      if (request(connection, &data) != 0) break;
      if (data && data->size > 0) {
        // Dropped when the last frame is still waiting to be decoded.
        pendingFrame_.Offer(reinterpret_cast<const uint8_t*>(data) + sizeof(VideoData),
                            static_cast<size_t>(data->size));
      }
      // Offer has copied the bytes by now, so the library can have its buffer back whether the
      // frame was kept or dropped.
      release(connection, data);
    }
  }
  // Every way out of the loop comes through here, so the stream is ended and the connection closed
  // by the thread that polled it.
  library_.Get<ConnectionFn>(kVideoEnd)(connection);
  library_.Get<ConnectionFn>(kDisconnect)(connection);
  int expected = connection;
  // Clears connection_ only if it still holds this thread's connection; one made meanwhile through
  // ConnectByName stays.
  connection_.compare_exchange_strong(expected, 0);
  Print("Exit Client2ServerThread");
}

void CPQNStreamerData::StreamerDecodeThread() {
  while (!stop_) {
    // StoreJpeg runs inside Take, so the slot counts as full until it returns and frames offered
    // meanwhile are dropped.
    bool decoded = pendingFrame_.Take([this](const uint8_t* data, size_t size) {
      frame_.StoreJpeg(data, size);
    });
    // Nothing signals a new frame, so an empty slot is looked at again after a 1 ms sleep.
    if (!decoded) Sleep(1);
  }
  Print("Exit ClientDecodeThd");
}

bool CPQNStreamerData::PushFrame(mvcam::CBGR24Data* receiver) {
  if (stop_) return false;
  return frame_.PushTo(receiver);
}

cv::Mat CPQNStreamerData::GetCurrentFrame() {
  if (stop_) return cv::Mat();
  return frame_.Copy();
}

// Reports the present flag, 0 or 1, on each call and does not clear it; Run does. The code output
// is left untouched.
bool CPQNStreamerData::GetGraphEvent(int* kind, int*) {
  if (address_[0] == 0) return false;
  if (kind) *kind = connectionLost_;
  return true;
}
