// What a virtual camera is, as its description file says.
#pragma once

#include "capture/backend.h"

#include <map>
#include <string>
#include <vector>

namespace w32 {
namespace capture {
namespace virtualcam {

struct ControlDescription {
  ControlRange range;
  bool startsAuto = false;
};

enum class PictureFit { kStretch, kContain };
enum class Pattern { kBars, kMoving };

struct FaultDescription {
  int openFailures = 0;              // the first N opens fail
  int runFailures = 0;               // the first N stream starts fail
  int deviceLostAfterFrames = -1;    // -1: never
  int deviceBackAfterMs = -1;        // -1: never comes back
  bool stillNeverAnswers = false;
  int stillUnrequestedAfterFrames = -1;
  int streamErrorAfterFrames = -1;   // then EC_ERRORABORT and no more frames
};

struct CameraDescription {
  int line = 0;                 // where its section starts
  std::string vid = "0000";     // four hex digits, upper case
  std::string pid = "0000";
  std::string instance;         // the path text from character 34
  std::string name;             // FriendlyName (UTF-8)
  std::vector<StreamCap> formats;
  std::vector<StreamCap> stills;
  int fps = 30;
  std::vector<std::string> pictures;  // host paths of files, in order
  int framesPerPicture = 30;
  PictureFit fit = PictureFit::kStretch;
  Pattern pattern = Pattern::kBars;
  std::map<LONG, ControlDescription> procAmp;        // by VideoProcAmpProperty
  std::map<LONG, ControlDescription> cameraControl;  // by CameraControlProperty
  FaultDescription faults;
};

// A virtual audio input: 16- or 8-bit PCM, silence or a steady tone.
struct MicrophoneDescription {
  int line = 0;
  std::string name;
  int rate = 44100;    // samples a second
  int channels = 1;
  int bits = 16;
  int toneHz = 0;      // 0: silence
};

struct CameraList {
  std::string path;    // host path of the file
  std::string digest;  // of its text: a changed file is a new set of devices
  std::vector<CameraDescription> cameras;
  std::vector<MicrophoneDescription> microphones;
};

// Reads the file named by W32_VIRTUAL_CAMERAS (a host or Windows path).
// Sections that cannot be used are left out with an error line; false
// when the variable is unset or the file cannot be read.
bool LoadCameraList(CameraList* list);
// The same from text; `folder` resolves relative picture paths.
void ParseDeviceFile(const std::string& text, const std::string& folder, CameraList* list);
std::vector<CameraDescription> ParseCameraList(const std::string& text, const std::string& folder);

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
