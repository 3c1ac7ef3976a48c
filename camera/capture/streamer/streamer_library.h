// The outside streamer library "PQN_WMP.dll", loaded by full path and bound
// by name in a fixed order. Binding stops at the first missing entry point,
// whose message is printed; those after it stay null. A library that
// cannot be loaded leaves every entry point null without a message.
#pragma once

#include "capture/streamer/streamer_records.h"

#include <w32/module.h>
#include <w32/types.h>

#include <cstdint>
#include <string>

namespace mvcam {
namespace streamer {

// Entry points in binding order.
enum Entry {
  kScanDeviceInit,
  kScanGetDeviceInfo,
  kScanDeviceUnInit,
  kConnectDevice,
  kVideoBegin,
  kSerialBegin,
  kPoll,
  kRequestVideoData,
  kReleaseVideoData,
  kVideoEnd,
  kDisconnect,
  kGetAbility,
  kSetResolution,
  kGetResolution,
  kSetVideoControl,
  kGetVideoControl,
  kGpioSetAll,
  kGpioGetAll,
  kGpioSetStatus,
  kGetParamChangeType,
  kEntryCount
};

using ConnectFn = int(WINAPI*)(int* connection, const char* address, const char* access);
using ConnectionFn = int(WINAPI*)(int connection);
using PollFn = int(WINAPI*)(int connection, int* events, int timeoutMs);
using RequestVideoDataFn = int(WINAPI*)(int connection, VideoData** data);
using ReleaseVideoDataFn = int(WINAPI*)(int connection, VideoData* data);
using GetAbilityFn = int(WINAPI*)(int connection, Ability* ability);
using SetResolutionFn = int(WINAPI*)(int connection, uint32_t resolution);
using GetResolutionFn = int(WINAPI*)(int connection, uint32_t* resolution);
using SetVideoControlFn = int(WINAPI*)(int connection, int id, const VideoControl* control);
using GetVideoControlFn = int(WINAPI*)(int connection, int id, VideoControl* control);
using GetParamChangeTypeFn = int(WINAPI*)(int connection, int* type);

class StreamerLibrary {
 public:
  // Loads `folder` + "PQN_WMP.dll" and binds it.
  explicit StreamerLibrary(const std::wstring& folder);
  ~StreamerLibrary();
  StreamerLibrary(const StreamerLibrary&) = delete;
  StreamerLibrary& operator=(const StreamerLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }
  bool Has(Entry entry) const { return procs_[entry] != nullptr; }
  template <class Fn>
  Fn Get(Entry entry) const {
    return reinterpret_cast<Fn>(procs_[entry]);
  }

  // Frees the library and clears every entry point.
  void Unbind();

 private:
  HMODULE module_ = nullptr;
  FARPROC procs_[kEntryCount] = {};
};

}  // namespace streamer
}  // namespace mvcam
