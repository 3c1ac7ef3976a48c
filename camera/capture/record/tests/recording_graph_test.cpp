// Recordings of a virtual camera's pictures into ASF files, read back with
// ffprobe: size, length, streams with and without a microphone.
#include "capture/record/push_pin_video.h"
#include "capture/record/recording_graph.h"
#include "record_test_util.h"

#include <ck_test/media_probe.h>

#include <chrono>

namespace {

using recordtest::CameraFile;
using recordtest::CameraFrames;
using recordtest::ComScope;
using recordtest::PictureFrames;
using recordtest::SolidImage;
using recordtest::Wide;

// What the recording export hands the recorder.
int RateFor(int width, int height) { return 10000000 / (width * height); }

TEST(RecordingGraph, RecordsACameraAtTheSlotSizeWithoutAMicrophone) {
  ComScope com;
  // The camera has to be described before CameraFrames looks for it; declared first, the
  // description also outlives it.
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 320x240\nfps = 30\n"
                  "pattern = moving\n");
  CameraFrames camera(L"3C4D", L"A1F4");
  ASSERT_TRUE(camera.running());
  // With frames already in, the recording does not begin on empty pictures.
  ASSERT_TRUE(camera.WaitForFrames(2));
  std::string path = ck_test::MakeTempDir("rec") + "/camera.asf";

  mvcam::RecordingGraph recorder;
  auto started = std::chrono::steady_clock::now();
  // The export's rate for 320 x 240 would be 130; samples are stamped by
  // count, so a rate the machine keeps up with even under load keeps the
  // file's length to the wall clock.
  ASSERT_EQ(RateFor(320, 240), 130);
  ASSERT_EQ(recorder.Start(&camera, Wide(path).c_str(), 320, 240, 25), S_OK);
  EXPECT_TRUE(recorder.IsBuilt());
  // pin() may be used only while the graph is built; Stop sets it to null.
  EXPECT_EQ(recorder.pin()->FrameRate(), 25);
  Sleep(1200);
  EXPECT_EQ(recorder.Stop(), S_OK);
  // The span also holds the building and closing of the graph, so it is longer than the 1.2
  // seconds of sleep; the tolerance of 0.4 below has to cover that.
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_FALSE(recorder.IsBuilt());

  ck_test::ProbedMedia media = ck_test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  EXPECT_EQ(media.format, "asf");
  // Video alone: the camera file describes no microphone, so the graph takes the branch without
  // audio.
  ASSERT_EQ(media.streams.size(), 1u);
  EXPECT_EQ(media.streams[0].codec, "wmv2");
  EXPECT_EQ(media.streams[0].width, 320);  // the recording's size, not the screen's
  EXPECT_EQ(media.streams[0].height, 240);
  EXPECT_NEAR(media.duration, elapsed, 0.4);
}

TEST(RecordingGraph, AMicrophoneAddsTheProfileAudioStream) {
  ComScope com;
  // The microphone section gives FirstAudioInput a device with a name, which sends Build down the
  // branch with the tee and two streams.
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 160x120\nfps = 30\n"
                  "[microphone]\nname = Desk Microphone\nrate = 8000\nchannels = 1\n");
  CameraFrames camera(L"3C4D", L"A1F4");
  ASSERT_TRUE(camera.WaitForFrames(1));
  std::string path = ck_test::MakeTempDir("rec") + "/talk.asf";
  mvcam::RecordingGraph recorder;
  ASSERT_EQ(recorder.Start(&camera, Wide(path).c_str(), 160, 120, 25), S_OK);
  Sleep(700);
  EXPECT_EQ(recorder.Stop(), S_OK);
  ck_test::ProbedMedia media = ck_test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  ASSERT_EQ(media.streams.size(), 2u);
  // The streams are looked up by kind, so their order in the file does not matter. ASSERT_NE ends
  // the test before a null result could be used.
  ASSERT_NE(media.First("audio"), nullptr);
  EXPECT_EQ(media.First("audio")->codec, "wmav2");
  ASSERT_NE(media.First("video"), nullptr);
  EXPECT_EQ(media.First("video")->width, 160);
  EXPECT_EQ(media.First("video")->height, 120);
}

// No COM scope is needed: without a graph, Stop only clears pointers that are already null.
TEST(RecordingGraph, StopWithoutARecordingChangesNothing) {
  mvcam::RecordingGraph recorder;
  EXPECT_EQ(recorder.Stop(), S_FALSE);
  // The bare 1 fixes the numeric value of S_FALSE for callers that see only a number, and shows
  // that a repeated Stop answers the same.
  EXPECT_EQ(recorder.Stop(), 1);
  EXPECT_FALSE(recorder.IsBuilt());
}

TEST(RecordingGraph, ANewStartClosesTheRecordingBefore) {
  ComScope com;
  CameraFile file("");
  PictureFrames display(SolidImage(64, 48, 200, 100, 50));
  std::string dir = ck_test::MakeTempDir("rec");
  mvcam::RecordingGraph recorder;
  ASSERT_EQ(recorder.Start(&display, Wide(dir + "/one.asf").c_str(), 64, 48, 10), S_OK);
  Sleep(400);
  // There is no Stop in between: Start has to close one.asf itself before it builds the second
  // graph.
  ASSERT_EQ(recorder.Start(&display, Wide(dir + "/two.asf").c_str(), 64, 48, 10), S_OK);
  Sleep(300);
  ASSERT_EQ(recorder.Stop(), S_OK);
  for (const char* name : {"/one.asf", "/two.asf"}) {
    ck_test::ProbedMedia media = ck_test::ProbeMedia(dir + name);
    ASSERT_TRUE(media.ok) << name;
    ASSERT_EQ(media.streams.size(), 1u);
    // The bound lies below both recording times, 0.4 and 0.3 seconds, so a slow start does not
    // fail the test.
    EXPECT_GT(media.duration, 0.2) << name;
  }
}

TEST(RecordingGraph, AFailedStartLeavesNothingRunning) {
  ComScope com;
  CameraFile file("");
  PictureFrames display(SolidImage(16, 16, 1, 1, 1));
  std::string dir = ck_test::MakeTempDir("rec");
  mvcam::RecordingGraph recorder;
  // The folder does not exist, so the error comes after the pin has been given its display. That
  // is the case where a capture thread could be left behind.
  EXPECT_EQ(recorder.Start(&display, Wide(dir + "/missing/x.asf").c_str(), 16, 16, 10),
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(recorder.IsBuilt());
  // The wait of 250 ms is more than two periods at 10 frames a second, so a thread still running
  // would raise the count.
  int composed = display.composed;
  Sleep(250);
  EXPECT_EQ(display.composed.load(), composed);
  // Both calls are refused before anything is created, and the path is tested before the size.
  EXPECT_EQ(recorder.Start(&display, nullptr, 16, 16, 10), E_POINTER);
  EXPECT_EQ(recorder.Start(&display, Wide(dir + "/y.asf").c_str(), 0, 16, 10), E_INVALIDARG);
}

// More than ten megapixels: the export's division gives 0, the pin takes 1.
TEST(RecordingGraph, AHugeFrameRecordsAtOneFrameASecond) {
  ComScope com;
  CameraFile file("");
  // 4096 x 2560 is 10,485,760 pixels, more than the 10,000,000 that RateFor divides, so the
  // integer result is 0.
  const int width = 4096, height = 2560;
  PictureFrames display(SolidImage(width, height, 10, 200, 30));
  std::string path = ck_test::MakeTempDir("rec") + "/huge.asf";
  mvcam::RecordingGraph recorder;
  ASSERT_EQ(RateFor(width, height), 0);
  ASSERT_EQ(recorder.Start(&display, Wide(path).c_str(), width, height, RateFor(width, height)), S_OK);
  EXPECT_EQ(recorder.pin()->FrameLength(), 10000000);
  // Longer than one frame, which lasts a full second here.
  Sleep(1300);
  EXPECT_EQ(recorder.Stop(), S_OK);
  ck_test::ProbedMedia media = ck_test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  ASSERT_EQ(media.streams.size(), 1u);
  EXPECT_EQ(media.streams[0].width, width);
  EXPECT_EQ(media.streams[0].height, height);
}

// The display stops answering when the recording flag is cleared; the
// file still closes and the time stamps run on.
TEST(RecordingGraph, APreviewWithoutPicturesStillRecords) {
  ComScope com;
  CameraFile file("");
  PictureFrames display{w32::Image()};
  std::string path = ck_test::MakeTempDir("rec") + "/empty.asf";
  mvcam::RecordingGraph recorder;
  // The display answers each request with an empty image, so nothing is ever drawn and the writer
  // gets samples with stamps only.
  ASSERT_EQ(recorder.Start(&display, Wide(path).c_str(), 32, 32, 10), S_OK);
  Sleep(500);
  EXPECT_EQ(recorder.Stop(), S_OK);
  ck_test::ProbedMedia media = ck_test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  // The length comes from the stamps, about five frames of 100 ms; the wide tolerance allows for a
  // late start and for frames sent ahead.
  EXPECT_NEAR(media.duration, 0.5, 0.3);
}

}  // namespace
