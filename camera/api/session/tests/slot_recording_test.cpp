// Recording a slot through its holder: the state codes, the file rules
// and the frame rate handed on.
#include "api/frame/error_codes.h"
#include "session_fixture.h"

#include <ck_test/test_env.h>

namespace mvcam {
namespace {

// Widens the folder byte by byte, which suits ASCII paths. The scripted holder narrows the path
// again, so the journal shows the same text.
std::wstring Under(const std::string& folder, const wchar_t* name) {
  return std::wstring(folder.begin(), folder.end()) + L"/" + name;
}

TEST_F(SessionTest, RecordingCodesFollowTheSlotsState) {
  CMVCameraInterfacePrivate& session = Discovered();
  std::string dir = ck_test::MakeTempDir("rec");
  std::wstring path = Under(dir, L"clip.asf");
  // The device number is checked before the state: 4 is refused as a device, while 0 is valid but
  // not started.
  EXPECT_EQ(session.StartSlotRecording(4, path.c_str()), err::kBadDevice);
  EXPECT_EQ(session.StartSlotRecording(0, path.c_str()), err::kNotStarted);
  EXPECT_EQ(session.StopSlotRecording(0), err::kNotStarted);
  EXPECT_EQ(session.StopSlotRecording(-1), err::kBadDevice);

  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  EXPECT_EQ(session.StopSlotRecording(0), err::kNotRecording);
  EXPECT_EQ(session.StartSlotRecording(0, Under(dir, L"clip.txt").c_str()), err::kBadVideoType);
  EXPECT_EQ(session.StartSlotRecording(0, Under(dir, L"clip").c_str()), err::kBadVideoType);
  // Refused file names leave the slot merely started, so the valid recording below is not blocked
  // by them.
  EXPECT_EQ(session.Settings(0).state, kSlotStarted);

  // Device 3 records slot 0; the rate is 10000000 / (640 x 480).
  session.Settings(0).width = 640;
  session.Settings(0).height = 480;
  EXPECT_EQ(session.StartSlotRecording(3, path.c_str()), 0);
  EXPECT_EQ(session.Settings(0).state, kSlotRecording);
  // 640 x 480 is 307200, and 10000000 / 307200 is 32.55, cut down to 32.
  EXPECT_EQ(Journal().Count("StartRecording " + dir + "/clip.asf 640x480@32"), 1);
  EXPECT_EQ(session.StartSlotRecording(0, path.c_str()), err::kAlreadyRecording);
  // Device 3 stands for slot 0 when stopping as well, so this ends the same recording.
  EXPECT_EQ(session.StopSlotRecording(3), 0);
  EXPECT_EQ(session.Settings(0).state, kSlotStarted);
  EXPECT_EQ(session.StopSlotRecording(0), err::kNotRecording);
}

TEST_F(SessionTest, RecordingRatesAreAtLeastOneAndSizesMustExist) {
  CMVCameraInterfacePrivate& session = Discovered();
  std::string dir = ck_test::MakeTempDir("rec");
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  struct {
    int width, height;
    const char* rate;
  } cases[] = {{2592, 1944, "@1"}, {1920, 1080, "@4"}, {4096, 2560, "@1"}};
  for (const auto& c : cases) {
    session.Settings(0).width = c.width;
    session.Settings(0).height = c.height;
    ASSERT_EQ(session.StartSlotRecording(0, Under(dir, L"a.wmv").c_str()), 0);
    EXPECT_EQ(Journal().Count("StartRecording " + dir + "/a.wmv " + std::to_string(c.width) + "x" +
                              std::to_string(c.height) + c.rate),
              1);
    ASSERT_EQ(session.StopSlotRecording(0), 0);
  }
  // A zero side would make the divisor of the rate 0. The recording is refused and the slot stays
  // started.
  session.Settings(0).width = 0;
  EXPECT_EQ(session.StartSlotRecording(0, Under(dir, L"b.mp4").c_str()), err::kRecorderNotStarted);
  EXPECT_EQ(session.Settings(0).state, kSlotStarted);
}

TEST_F(SessionTest, RecordingMakesItsFolderOrFails) {
  CMVCameraInterfacePrivate& session = Discovered();
  std::string dir = ck_test::MakeTempDir("rec");
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  // Neither "new" nor "deeper" exists yet, so more than one level of folders has to be made.
  EXPECT_EQ(session.StartSlotRecording(0, Under(dir, L"new/deeper/c.avi").c_str()), 0);
  ASSERT_EQ(session.StopSlotRecording(0), 0);
  std::string blocker = dir + "/file";
  // Puts a plain file where the next path needs a folder, so that the folder cannot be made.
  FILE* f = fopen(blocker.c_str(), "w");
  fclose(f);
  EXPECT_EQ(session.StartSlotRecording(0, Under(dir, L"file/d.asf").c_str()), err::kFolderNotMade);
}

TEST_F(SessionTest, RecorderFailuresKeepOrLeaveTheState) {
  scripted::HolderScript script;
  script.recordingResult = E_FAIL;
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& session = Discovered();
  std::string dir = ck_test::MakeTempDir("rec");
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  EXPECT_EQ(session.StartSlotRecording(0, Under(dir, L"e.asf").c_str()), err::kRecorderNotStarted);
  EXPECT_EQ(session.Settings(0).state, kSlotStarted);

  script.recordingResult = S_OK;
  script.stopRecordingResult = E_FAIL;
  // The new script only reaches holders made after it, hence the second session.
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& again = Discovered();
  ASSERT_EQ(again.StartSlot(0, Window(5)), 0);
  ASSERT_EQ(again.StartSlotRecording(0, Under(dir, L"f.asf").c_str()), 0);
  EXPECT_EQ(again.StopSlotRecording(0), err::kRecorderNotStopped);
  // A failed stop leaves the slot recording, so the next start is refused as already recording. A
  // failed start, above, leaves it merely started.
  EXPECT_EQ(again.Settings(0).state, kSlotRecording);
  EXPECT_EQ(again.StartSlotRecording(0, Under(dir, L"g.asf").c_str()), err::kAlreadyRecording);
}

TEST_F(SessionTest, StoppingTheSlotClosesTheRecordingFirst) {
  CMVCameraInterfacePrivate& session = Discovered();
  std::string dir = ck_test::MakeTempDir("rec");
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  ASSERT_EQ(session.StartSlotRecording(0, Under(dir, L"h.asf").c_str()), 0);
  EXPECT_EQ(session.StopSlot(0), 0);
  // The global list shares ownership of the journal, so this reference stays valid after StopSlot
  // has released the holder.
  const std::vector<std::string>& calls = Journal().calls;
  auto stop = std::find(calls.begin(), calls.end(), "StopRecording");
  auto release = std::find(calls.begin(), calls.end(), "Release");
  ASSERT_NE(stop, calls.end());
  // Both iterators point into the same list, so the smaller one is the earlier call: the recording
  // is closed while its holder still exists.
  EXPECT_LT(stop, release);
  EXPECT_EQ(session.Settings(0).state, kSlotNotStarted);
}

}  // namespace
}  // namespace mvcam
