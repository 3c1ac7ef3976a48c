// The holder's recorder calls, with a scripted recorder linked in as the
// recorder's component would link its own.
#include "holder_fixture.h"

#include "capture/holder/video_recorder.h"

#include <string>
#include <vector>

namespace {

// Checks how the holder drives a recorder, using a scripted one that records nothing to disk. The
// holder gets its recorder from NewVideoRecorder, so the tests never touch that object directly:
// they set the results it should give in one shared log, call the holder, then read back the
// calls, the display and the counts of recorders made and destroyed. Results must be set before
// the holder call that is to see them.
struct RecorderLog {
  std::vector<std::string> calls;
  HRESULT startResult = S_OK;
  HRESULT stopResult = S_OK;
  bool stayBuiltAfterFirstStop = false;
  CShowVideoPro* display = nullptr;
  bool displayRecordingAtStart = false;
  int made = 0;
  int destroyed = 0;
};

RecorderLog& Log() {
  static RecorderLog log;
  return log;
}

class ScriptedRecorder : public mvcam::IVideoRecorder {
 public:
  ScriptedRecorder() { ++Log().made; }
  ~ScriptedRecorder() override { ++Log().destroyed; }
  HRESULT Start(CShowVideoPro* display, const wchar_t* path, int width, int height,
                int frameRate) override {
    // Narrows the path character by character, so the logged text matches only for plain ASCII
    // paths.
    Log().calls.push_back("Start " + std::string(path, path + wcslen(path)) + " " +
                          std::to_string(width) + "x" + std::to_string(height) + "@" +
                          std::to_string(frameRate));
    Log().display = display;
    // Sampled inside the call, so it tells whether the display was marked before the recorder
    // started, not merely afterwards.
    Log().displayRecordingAtStart = display->IsRecording();
    // Set even when the scripted result is a failure, so a later Stop takes the built path and
    // returns stopResult instead of 1.
    built_ = true;
    return Log().startResult;
  }
  HRESULT Stop() override {
    Log().calls.push_back("Stop");
    if (!built_) return 1;
    // The count belongs to the recorder and rises only while the flag is set: the first such Stop
    // leaves the graph built, the second one clears it.
    if (Log().stayBuiltAfterFirstStop && stops_++ == 0) return Log().stopResult;
    built_ = false;
    return Log().stopResult;
  }
  bool IsBuilt() const override { return built_; }

 private:
  bool built_ = false;
  int stops_ = 0;
};

}  // namespace

namespace mvcam {
std::unique_ptr<IVideoRecorder> NewVideoRecorder() { return std::make_unique<ScriptedRecorder>(); }
}  // namespace mvcam

namespace {

using namespace holdertest;

class HolderRecording : public HolderTest {
 protected:
  void SetUp() override {
    HolderTest::SetUp();
    // The log outlives each test; without this, counts and scripted results would carry over,
    // including the destruction counted when the previous holder went in TearDown.
    Log() = RecorderLog();
  }
};

TEST_F(HolderRecording, StartMarksTheDisplayAndPassesTheNumbersUnchanged) {
  CameraFile file(DocumentCamera());
  ASSERT_EQ(Start(kOwnWindow), S_OK);
  EXPECT_EQ(holder_->StartRecording(L"C:\\clip.asf", 640, 480, 32), S_OK);
  ASSERT_EQ(Log().calls, std::vector<std::string>{"Start C:\\clip.asf 640x480@32"});
  EXPECT_EQ(Log().display, holder_->display());
  EXPECT_TRUE(Log().displayRecordingAtStart);
  EXPECT_NE(holder_->recorder(), nullptr);
}

TEST_F(HolderRecording, AFailedStartKeepsTheRecorderForTheStop) {
  CameraFile file(DocumentCamera());
  ASSERT_EQ(Start(kOwnWindow), S_OK);
  Log().startResult = E_FAIL;
  EXPECT_EQ(holder_->StartRecording(L"C:\\clip.asf", 64, 48, 10), E_FAIL);
  EXPECT_NE(holder_->recorder(), nullptr);
  EXPECT_EQ(holder_->StopRecording(), S_OK);
  EXPECT_EQ(holder_->recorder(), nullptr);
}

TEST_F(HolderRecording, StopClearsTheMarkStopsTwiceWhileBuiltAndGivesTheFirstResult) {
  CameraFile file(DocumentCamera());
  ASSERT_EQ(Start(kOwnWindow), S_OK);
  ASSERT_EQ(holder_->StartRecording(L"a.asf", 64, 48, 10), S_OK);
  // Drops the logged Start so that only the stops are compared.
  Log().calls.clear();
  Log().stayBuiltAfterFirstStop = true;
  Log().stopResult = S_FALSE;
  EXPECT_EQ(holder_->StopRecording(), S_FALSE);
  EXPECT_EQ(Log().calls, (std::vector<std::string>{"Stop", "Stop"}));
  EXPECT_FALSE(holder_->display()->IsRecording());
  EXPECT_EQ(holder_->recorder(), nullptr);
  EXPECT_EQ(Log().destroyed, 1);
  EXPECT_EQ(holder_->StopRecording(), E_POINTER);
}

TEST_F(HolderRecording, ANewRecordingReplacesTheOldOne) {
  CameraFile file(DocumentCamera());
  ASSERT_EQ(Start(kOwnWindow), S_OK);
  ASSERT_EQ(holder_->StartRecording(L"a.asf", 64, 48, 10), S_OK);
  ASSERT_EQ(holder_->StartRecording(L"b.asf", 64, 48, 10), S_OK);
  EXPECT_EQ(Log().calls, (std::vector<std::string>{"Start a.asf 64x48@10", "Stop", "Start b.asf 64x48@10"}));
  EXPECT_EQ(Log().made, 2);
  // The second recorder is still held by the holder here.
  EXPECT_EQ(Log().destroyed, 1);
}

TEST_F(HolderRecording, StartAndReleaseEndTheRecordingFirst) {
  CameraFile file(DocumentCamera());
  ASSERT_EQ(Start(kOwnWindow), S_OK);
  ASSERT_EQ(holder_->StartRecording(L"a.asf", 64, 48, 10), S_OK);
  ASSERT_EQ(holder_->Start(nullptr, L"3C4D", L"A1F4", 0, 0, 0, 100, 100), S_OK);
  EXPECT_EQ(holder_->recorder(), nullptr);
  EXPECT_EQ(Log().destroyed, 1);
  ASSERT_EQ(holder_->StartRecording(L"b.asf", 64, 48, 10), S_OK);
  holder_->Release();
  EXPECT_EQ(Log().destroyed, 2);
  // The destructor logs no call, so this shows the recorder was stopped before it was destroyed.
  EXPECT_EQ(Log().calls.back(), "Stop");
}

}  // namespace
