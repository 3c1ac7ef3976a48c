// Device holders answered from a script, for the tests of the session's
// slot logic. Each holder writes every call it receives to its journal.
#pragma once

#include "api/session/slot_holder.h"

#include <memory>
#include <string>
#include <vector>

namespace mvcam {
namespace scripted {

struct HolderScript {
  std::vector<int> startResults;          // per Start call; 0 past the end
  std::vector<bool> runSourceResults;     // per RunSourceDroppingIdleSubImage call; true past the end
  HRESULT resolutionResult = 0;
  bool runResult = true;
  HRESULT subImageResult = 0;
  bool cropAccepted = true;
  RECT cropBox = {0, 0, 0, 0};            // what GetCropRect reads
  int32_t sourceWidth = 0, sourceHeight = 0;  // what GetResolution reads
  cv::Mat displayFrame;
  cv::Mat sourceFrame;
  cv::Mat composedFrame;
  HRESULT controlResult = 0;              // of SetVideoProcAmp and SetCameraControl
  HRESULT recordingResult = 0;            // of StartRecording
  HRESULT stopRecordingResult = 0;        // of StopRecording with a recorder
};

struct HolderJournal {
  int displayMode = -1;
  int sourceKind = -1;
  bool released = false;
  std::vector<std::string> calls;
  // Calls starting with `prefix`.
  int Count(const std::string& prefix) const;
  std::string Joined() const;
};

// The script of every holder made from now on; also clears the journals.
void SetHolderScript(const HolderScript& script);
// When set, no holder can be made.
void SetHolderCreationFails(bool fails);
// Journals of the holders made since the script was set, in order.
const std::vector<std::shared_ptr<HolderJournal>>& HolderJournals();

}  // namespace scripted
}  // namespace mvcam
