// Capture sizes and camera controls of the streamer source.
#include "capture/streamer/pqn_streamer_data.h"

#include "capture/streamer/access_text.h"

#include <w32/text.h>

#include <cstdio>

using namespace mvcam::streamer;

namespace {

// Camera-control property 4 (exposure) is the library's control 9.
constexpr LONG kExposureProperty = 4;
constexpr int kExposureControl = 9;

void Put(LONG* out, int32_t value) {
  if (out) *out = value;
}

}  // namespace

// Appends without clearing, so GetFormatCount calls it only while the list is empty; a second read
// would list every size twice.
int CPQNStreamerData::ReadAbility() {
  Ability ability{};
  int result = library_.Get<GetAbilityFn>(kGetAbility)(connection_, &ability);
  if (result != 0) return result;
  int added = 0;
  for (const AbilityGroup& group : ability.groups) {
    if (group.enabled == 0) continue;
    for (int i = 0; i < 12; ++i) {
      const AbilityEntry& entry = group.entries[i];
      // An entry with a zero side holds no size and is skipped.
      if (entry.height == 0 || entry.width == 0) continue;
      // The record stores height before width; the list's pairs are width first.
      resolutions_.emplace_back(entry.width, entry.height);
      std::printf("Tave, Resolution: %d * %d, i = %d\n", entry.width, entry.height, i);
      ++added;
    }
  }
  std::fflush(stdout);
  abilityFlag_ = 1;
  return added;
}

// The streamer is asked once: when the list has sizes they are counted without a call. A missing
// ability entry point gives -1, and a failed read gives the library's own result.
int CPQNStreamerData::GetFormatCount() {
  if (!library_.Has(kGetAbility)) return -1;
  if (!resolutions_.empty()) return static_cast<int>(resolutions_.size());
  return ReadAbility();
}

// connection_ is written only after the library reports success, so a failed connect leaves the
// earlier value in place.
bool CPQNStreamerData::Connect(const char* address) {
  int connection = 0;
  int code = library_.Get<ConnectFn>(kConnectDevice)(&connection, address, StreamerAccessText().c_str());
  if (code != 0) {
    std::printf("connect fail, error code:%d\n", code);
    std::fflush(stdout);
    return false;
  }
  connection_ = connection;
  return true;
}

bool CPQNStreamerData::ConnectByName(const wchar_t* address) {
  if (!address || !library_.Has(kConnectDevice)) return false;
  std::string ansi = w32::WideToMultiByte(address, CP_ACP);
  // The connect has to come first, because the size read goes through connection_.
  return Connect(ansi.c_str()) && GetFormatCount() != 0;
}

int CPQNStreamerData::GetDeviceFormatCount(const wchar_t* id1, const wchar_t*, int) {
  if (!library_.Has(kConnectDevice) || !ConnectByName(id1)) return -1;
  return static_cast<int>(resolutions_.size());
}

int CPQNStreamerData::GetResolutionAt(int n, int* width, int* height) {
  // GetFormatCount runs before the range check because it may fill the list. If the read fails the
  // list stays empty, and the range check then refuses every n.
  if (GetFormatCount() == 0 || n < 0 || n >= static_cast<int>(resolutions_.size())) return -1;
  if (width) *width = resolutions_[static_cast<size_t>(n)].first;
  if (height) *height = resolutions_[static_cast<size_t>(n)].second;
  return 0;
}

int CPQNStreamerData::GetDeviceResolutionAt(const wchar_t* id1, const wchar_t*, int, int n, int* width,
                                            int* height) {
  ConnectByName(id1);
  return GetResolutionAt(n, width, height);
}

int CPQNStreamerData::CountDevicesById(const wchar_t* id1, const wchar_t*) {
  return library_.Has(kConnectDevice) && ConnectByName(id1) ? 1 : 0;
}

HRESULT CPQNStreamerData::SetResolution(int width, int height) {
  if (!library_.Has(kSetResolution)) return 1;
  if (connection_ != 0) {
    // Width goes in the high 16 bits and height in the low 16: 1920 x 1080 becomes 0x0780 << 16
    // plus 0x0438, or 0x07800438.
    uint32_t value = (static_cast<uint32_t>(width) << 16) + static_cast<uint32_t>(height);
    library_.Get<SetResolutionFn>(kSetResolution)(connection_, value);
  } else {
    // Without a connection the size is only remembered; Run sends it once the video stream has
    // begun.
    pendingWidth_ = width;
    pendingHeight_ = height;
  }
  return 0;
}

void CPQNStreamerData::GetResolution(int* width, int* height) {
  uint32_t value = 0;
  if (library_.Has(kGetResolution) && connection_ != 0)
    library_.Get<GetResolutionFn>(kGetResolution)(connection_, &value);
  // Undoes the packing of SetResolution: 0x07800438 gives 1920 and 1080. Without a connection
  // value is still 0, so both sides come out as 0.
  if (width) *width = static_cast<int>(value >> 16);
  if (height) *height = static_cast<int>(value & 0xFFFF);
}

HRESULT CPQNStreamerData::SetResolutionIndex(int n) {
  if (GetFormatCount() == 0 || n < 0 || n >= static_cast<int>(resolutions_.size())) return 1;
  SetResolution(resolutions_[static_cast<size_t>(n)].first, resolutions_[static_cast<size_t>(n)].second);
  return 0;
}

// Property 4 gives 9 and everything else -1, which the three control methods turn into E_FAIL
// before they call the library.
int CPQNStreamerData::MapCameraControl(LONG property) {
  return property == kExposureProperty ? kExposureControl : -1;
}

bool CPQNStreamerData::ReadControl(int id, VideoControl* control) {
  *control = VideoControl{};
  // The library signals success with 0. The record was zeroed above, so fields it leaves alone
  // read as 0.
  return library_.Get<GetVideoControlFn>(kGetVideoControl)(connection_, id, control) == 0;
}

// Read, change, write: the set call takes a whole record, so the present one is fetched first and
// only its current value replaced. The limits, step, default and flags go back as they were read.
HRESULT CPQNStreamerData::SetCameraControl(LONG property, LONG value) {
  if (!library_.Has(kSetVideoControl) || !library_.Has(kGetVideoControl)) return 1;
  int id = MapCameraControl(property);
  if (id < 0) return E_FAIL;
  VideoControl control;
  if (!ReadControl(id, &control)) return 1;
  std::printf("Tave, ---ret = %d, val_valid = %d, curval = %d\n", 0, control.valid, control.current);
  std::fflush(stdout);
  control.current = value;
  library_.Get<SetVideoControlFn>(kSetVideoControl)(connection_, id, &control);
  return 0;
}

HRESULT CPQNStreamerData::GetCameraControl(LONG property, LONG* value, LONG* flags) {
  if (!library_.Has(kGetVideoControl)) return E_FAIL;
  int id = MapCameraControl(property);
  if (id < 0) return E_FAIL;
  VideoControl control;
  if (!ReadControl(id, &control)) return 1;
  // The outputs are written only after a successful read; on the earlier returns the caller's
  // variables keep their values.
  Put(value, control.current);
  Put(flags, control.flags);
  std::printf("Tave, ---ret = %d, val_valid = %d, curval = %d\n", 0, control.valid, control.current);
  std::fflush(stdout);
  return 0;
}

// One control record supplies all five outputs, and a null pointer skips its output. A missing
// entry point or unmapped property gives E_FAIL, a failed read 1.
HRESULT CPQNStreamerData::GetCameraControlRange(LONG property, LONG* min, LONG* max, LONG* step,
                                                LONG* defaultValue, LONG* flags) {
  if (!library_.Has(kGetVideoControl)) return E_FAIL;
  int id = MapCameraControl(property);
  if (id < 0) return E_FAIL;
  VideoControl control;
  if (!ReadControl(id, &control)) return 1;
  Put(min, control.minimum);
  Put(max, control.maximum);
  Put(step, control.step);
  Put(defaultValue, control.defaultValue);
  Put(flags, control.flags);
  return 0;
}
