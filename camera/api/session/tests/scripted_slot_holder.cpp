/*
 * Answers device calls from a script and notes them as text lines, so the slot logic can be tested
 * without a camera. CreateSlotHolder copies the global script into a new holder and puts that
 * holder's journal in a global list before handing the holder out. A script therefore has to be
 * set before the holder is made; a later one reaches only later holders. Holder and list share the
 * journal, so a test can still read it after the holder is gone.
 */
#include "scripted_slot_holder.h"

#include <string>

namespace mvcam {
namespace scripted {

namespace {

HolderScript g_script;
bool g_creationFails = false;
std::vector<std::shared_ptr<HolderJournal>> g_journals;

// Cuts each wide character to one byte, which keeps ASCII such as ids and test paths intact. A
// null pointer gives an empty string.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

class ScriptedHolder : public SlotHolder {
 public:
  ScriptedHolder(const HolderScript& script, std::shared_ptr<HolderJournal> journal, int sourceKind)
      : script_(script), journal_(std::move(journal)), sourceKind_(sourceKind) {}
  ~ScriptedHolder() override {
    // Written from the destructor, so a test can see where the release falls among the other
    // calls.
    Log("Release");
    journal_->released = true;
  }

  int Start(HWND parent, const wchar_t* vid, const wchar_t* pid, bool stillPin, const RECT& rect) override {
    // Results are used up one per call: with {-1}, the first Start returns -1 and the second 0.
    int result = starts_ < script_.startResults.size() ? script_.startResults[starts_] : 0;
    ++starts_;
    Log("Start " + std::to_string(reinterpret_cast<uintptr_t>(parent)) + " " + Narrow(vid) + ":" + Narrow(pid) +
        " still=" + std::to_string(stillPin) + " rect=" + std::to_string(rect.right) + "x" +
        std::to_string(rect.bottom) + " -> " + std::to_string(result));
    // Logged even when this start fails. A failed start then drops the source, so the next call
    // that needs one logs "CreateSource" again.
    if (!hasSource_) Log("CreateSource");
    hasSource_ = result >= 0;
    // Unlike the source, the display stays once a start has succeeded, even if a later start
    // fails.
    hasDisplay_ = hasDisplay_ || result >= 0;
    return result;
  }
  bool Run() override {
    Log("Run");
    return script_.runResult;
  }
  int SourceKind() const override { return sourceKind_; }
  bool HasFrameSource() const override { return hasSource_; }
  // The setters and GetResolution call this first, so "CreateSource" comes before their own entry
  // when no source exists yet.
  void EnsureFrameSource() override {
    if (!hasSource_) Log("CreateSource");
    hasSource_ = true;
  }
  void SetPreferMjpg(int mjpg) override {
    EnsureFrameSource();
    Log("SetPreferMjpg " + std::to_string(mjpg));
  }
  HRESULT SetSourceResolution(int width, int height) override {
    EnsureFrameSource();
    Log("SetSourceResolution " + std::to_string(width) + "x" + std::to_string(height));
    return script_.resolutionResult;
  }
  void GetResolution(int32_t& width, int32_t& height) override {
    EnsureFrameSource();
    Log("GetResolution");
    width = script_.sourceWidth;
    height = script_.sourceHeight;
  }
  bool RunSourceDroppingIdleSubImage() override {
    bool result = runs_ < script_.runSourceResults.size() ? script_.runSourceResults[runs_] : true;
    ++runs_;
    Log(std::string("RunSource -> ") + (result ? "1" : "0"));
    return result;
  }
  void StopSources() override { Log("StopSources"); }
  HRESULT StartSubImageSource(const wchar_t* vid, const wchar_t* pid, const RECT& box) override {
    Log("StartSubImageSource " + Narrow(vid) + ":" + Narrow(pid) + " " + std::to_string(box.right) + "x" +
        std::to_string(box.bottom));
    return script_.subImageResult;
  }
  void HideOwnWindow() override { Log("HideOwnWindow"); }
  void SetOutlineMode(bool on, bool several, float) override {
    Log("SetOutlineMode " + std::to_string(on) + " " + std::to_string(several));
  }
  void EnableCropBox(bool on) override { Log("EnableCropBox " + std::to_string(on)); }
  bool GetCropRect(RECT& box) override {
    Log("GetCropRect");
    box = script_.cropBox;
    return true;
  }
  bool SetCropRect(int left, int top, int right, int bottom, int flag) override {
    Log("SetCropRect " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
        std::to_string(bottom) + " " + std::to_string(flag));
    // Changes this holder's own copy of the script, so GetCropRect returns the accepted box while
    // other holders keep theirs. A refused box leaves the old one.
    if (script_.cropAccepted) script_.cropBox = {left, top, right, bottom};
    return script_.cropAccepted;
  }
  void SetAngle(int degrees) override { Log("SetAngle " + std::to_string(degrees)); }
  void EnableWheelZoom(int on) override { Log("EnableWheelZoom " + std::to_string(on)); }
  void Zoom(int direction) override { Log("Zoom " + std::to_string(direction)); }
  HRESULT SetVideoProcAmp(int property, int32_t& value) override {
    EnsureFrameSource();
    Log("SetVideoProcAmp " + std::to_string(property) + " " + std::to_string(value));
    return script_.controlResult;
  }
  HRESULT SetCameraControl(int property, int32_t value) override {
    EnsureFrameSource();
    Log("SetCameraControl " + std::to_string(property) + " " + std::to_string(value));
    return script_.controlResult;
  }
  HRESULT StartRecording(const wchar_t* path, int width, int height, int frameRate) override {
    Log("StartRecording " + Narrow(path) + " " + std::to_string(width) + "x" + std::to_string(height) + "@" +
        std::to_string(frameRate));
    // Recording needs a display, which exists only after a Start with a result of 0 or more.
    if (!hasDisplay_) return E_POINTER;
    recording_ = true;
    return script_.recordingResult;
  }
  HRESULT StopRecording() override {
    Log("StopRecording");
    if (!recording_) return E_POINTER;
    // Cleared whatever result is scripted, so a second stop in a row gives E_POINTER.
    recording_ = false;
    return script_.stopRecordingResult;
  }
  void MoveDisplay(const RECT& rect) override {
    Log("MoveDisplay " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
        std::to_string(rect.right) + "," + std::to_string(rect.bottom));
  }
  // The three getters from here on and the size query write no journal entry, so tests that look
  // at the last calls need not allow for them.
  cv::Mat GetDisplayFrame() override { return script_.displayFrame; }
  cv::Mat GetSourceFrame() override { return script_.sourceFrame; }
  cv::Mat ShareDisplayFrame() override { return script_.displayFrame; }
  cv::Size GetDisplayFrameSize() override {
    return script_.displayFrame.empty() ? cv::Size() : script_.displayFrame.size();
  }
  cv::Mat GetComposedFrame() override {
    Log("GetComposedFrame");
    return script_.composedFrame;
  }

 private:
  void Log(const std::string& call) { journal_->calls.push_back(call); }

  HolderScript script_;
  std::shared_ptr<HolderJournal> journal_;
  int sourceKind_;
  size_t starts_ = 0;
  size_t runs_ = 0;
  bool hasSource_ = false;
  bool hasDisplay_ = false;
  bool recording_ = false;
};

}  // namespace

int HolderJournal::Count(const std::string& prefix) const {
  int n = 0;
  // Matches only at the start of an entry, so "SetAngle" counts "SetAngle 270", and "Start" would
  // also count "StartRecording".
  for (auto& c : calls) n += c.rfind(prefix, 0) == 0;
  return n;
}

std::string HolderJournal::Joined() const {
  std::string out;
  for (auto& c : calls) out += c + "\n";
  return out;
}

void SetHolderScript(const HolderScript& script) {
  g_script = script;
  // Makes Journal(0) in the fixture the first holder made under the new script. Holders still
  // alive keep writing to their own journals, which are no longer listed.
  g_journals.clear();
}

void SetHolderCreationFails(bool fails) { g_creationFails = fails; }

const std::vector<std::shared_ptr<HolderJournal>>& HolderJournals() { return g_journals; }

}  // namespace scripted

std::unique_ptr<SlotHolder> CreateSlotHolder(int displayMode, int sourceKind) {
  // Returns before a journal is added, so a failed creation leaves no trace in the list.
  if (scripted::g_creationFails) return nullptr;
  auto journal = std::make_shared<scripted::HolderJournal>();
  journal->displayMode = displayMode;
  journal->sourceKind = sourceKind;
  scripted::g_journals.push_back(journal);
  return std::make_unique<scripted::ScriptedHolder>(scripted::g_script, journal, sourceKind);
}

}  // namespace mvcam
