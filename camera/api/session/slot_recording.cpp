// Recording a started slot's preview into a video file, and stopping it.
#include "StringAndFilePro.h"
#include "api/frame/error_codes.h"
#include "api/session/session.h"

namespace mvcam {

namespace {

// asf, avi, mp4 and wmv: the recorder writes the same ASF stream for each.
bool RecordingFileType(int type) { return type >= 9 && type <= 12; }

// 10000000 / (width x height) pictures a second, and at least one: frames
// of more than ten megapixels would give 0.
int RecordingFrameRate(int width, int height) {
  long long pixels = static_cast<long long>(width) * height;
  long long rate = 10000000LL / pixels;
  return rate < 1 ? 1 : static_cast<int>(rate);
}

}  // namespace

int CMVCameraInterfacePrivate::StartSlotRecording(int device, const wchar_t* path) {
  if (device < 0 || device > 3) return err::kBadDevice;
  const int slot = device == 3 ? 0 : device;
  SlotHolder* holder = holders_[slot].get();
  if (!holder) return err::kNotStarted;
  DeviceSettings& s = settings_[slot];
  if (s.state == kSlotRecording) return err::kAlreadyRecording;
  if (s.state != kSlotStarted) return err::kSlotNotRunning;
  if (!RecordingFileType(CStringAndFilePro::CheckFileType(path))) return err::kBadVideoType;
  if (!CStringAndFilePro::CheckPath(path)) return err::kFolderNotMade;
  // A slot without a size has nothing to record.
  if (s.width <= 0 || s.height <= 0) return err::kRecorderNotStarted;
  if (holder->StartRecording(path, s.width, s.height, RecordingFrameRate(s.width, s.height)) != S_OK)
    return err::kRecorderNotStarted;
  s.state = kSlotRecording;
  return err::kOk;
}

int CMVCameraInterfacePrivate::StopSlotRecording(int device) {
  if (device < 0 || device > 3) return err::kBadDevice;
  const int slot = device == 3 ? 0 : device;
  SlotHolder* holder = holders_[slot].get();
  if (!holder) return err::kNotStarted;
  DeviceSettings& s = settings_[slot];
  if (s.state != kSlotRecording) return err::kNotRecording;
  if (holder->StopRecording() != S_OK) return err::kRecorderNotStopped;
  s.state = kSlotStarted;
  return err::kOk;
}

}  // namespace mvcam
