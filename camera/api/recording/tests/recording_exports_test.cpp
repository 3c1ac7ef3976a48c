// M_StartRecording and M_StopRecording through the built library, on
// virtual cameras; the files are read back with ffprobe.
#include "../../preview/tests/camera_library.h"

#include <ck_test/media_probe.h>
#include <w32/sync.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using mvcam_test::CameraLibraryTest;

// The recorder stamps its frames by count and logs each one's stamps on
// standard output. A slow run (an instrumented build, a loaded machine)
// delivers fewer frames in the same time, so the tests wait for stamped
// time rather than for time on the clock, reading that log.
class StampLog {
 public:
  explicit StampLog(std::string path) : path_(std::move(path)) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  // Whatever else was written meanwhile (a failed assertion's message)
  // is passed on.
  ~StampLog() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);)
      if (line.find("rtStop = ") == std::string::npos) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  StampLog(const StampLog&) = delete;
  StampLog& operator=(const StampLog&) = delete;

  // The end stamp of the last frame recorded, in seconds.
  double Seconds() const {
    std::fflush(stdout);
    std::ifstream in(path_);
    long long last = 0;
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find("rtStop = ");
      if (at != std::string::npos) last = std::atoll(line.c_str() + at + 9);
    }
    return static_cast<double>(last) / 1e7;  // stamps count 100 ns units
  }
  // Bounded only against a recorder that stopped stamping altogether.
  bool WaitFor(double seconds) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Seconds() < seconds) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  std::string path_;
  int saved_ = -1;
};

class RecordingExports : public CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    startRecording_ = Fn<int (*)(int, const wchar_t*)>("M_StartRecording");
    stopRecording_ = Fn<int (*)(int)>("M_StopRecording");
    setResolution_ = Fn<int (*)(int, int, int)>("M_SetResolution");
  }
  // The slot's capture size, which the recording takes: the camera's own
  // rather than the model's larger default.
  bool SlotSize(int width, int height) { return setResolution_(0, width, height) == 1; }
  std::string Host(const std::string& name) const { return tmp_ + "/" + name; }

  int (*startRecording_)(int, const wchar_t*) = nullptr;
  int (*stopRecording_)(int) = nullptr;
  int (*setResolution_)(int, int, int) = nullptr;
};

TEST_F(RecordingExports, RefusedWithoutSessionDeviceOrStartedSlot) {
  EXPECT_EQ(startRecording_(0, Under("a.asf").c_str()), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  EXPECT_EQ(stopRecording_(0), 0);
  EXPECT_EQ(LastCode(), -3);
  ASSERT_TRUE(InitWithDocumentCamera());
  EXPECT_EQ(startRecording_(5, Under("a.asf").c_str()), 0);
  EXPECT_EQ(LastError(), L"启动录制视频失败(Error-1)|-1");
  EXPECT_EQ(startRecording_(0, Under("a.asf").c_str()), 0);
  EXPECT_EQ(LastError(), L"启动录制视频失败(Error-2)|-2");
  EXPECT_EQ(stopRecording_(3), 0);
  EXPECT_EQ(LastError(), L"停止录制视频失败(Error-2)|-2");
  EXPECT_EQ(startRecording_(0, nullptr), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
}

TEST_F(RecordingExports, RecordsTheSlotAtItsSizeForAsLongAsItRuns) {
  ASSERT_TRUE(InitWithDocumentCamera());
  ASSERT_TRUE(SlotSize(640, 480));
  if (!StartedDocumentCamera()) GTEST_SKIP() << "this build starts no camera";
  EXPECT_EQ(stopRecording_(0), 0);
  EXPECT_EQ(LastError(), L"停止录制视频失败(Error1000)|1000");
  EXPECT_EQ(startRecording_(0, Under("clip.txt").c_str()), 0);
  EXPECT_EQ(LastError(), L"启动录制视频失败(Error903)|903");

  StampLog stamps(Host("stamps.txt"));
  ASSERT_EQ(startRecording_(3, Under("video/clip.asf").c_str()), 1) << LastError();
  EXPECT_EQ(startRecording_(0, Under("video/other.asf").c_str()), 0);
  EXPECT_EQ(LastError(), L"启动录制视频失败(Error901)|901");
  ASSERT_TRUE(stamps.WaitFor(1.2));
  ASSERT_EQ(stopRecording_(0), 1) << LastError();
  // Every frame stamped until the stop is in the file.
  double seconds = stamps.Seconds();
  EXPECT_EQ(stopRecording_(0), 0);
  EXPECT_EQ(LastCode(), 1000);

  ck_test::ProbedMedia media = ck_test::ProbeMedia(Host("video/clip.asf"));
  ASSERT_TRUE(media.ok);
  EXPECT_EQ(media.format, "asf");
  const ck_test::ProbedStream* video = media.First("video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->width, 640);
  EXPECT_EQ(video->height, 480);
  EXPECT_NEAR(media.duration, seconds, 0.5);
}

TEST_F(RecordingExports, StoppingTheDeviceClosesTheFile) {
  ASSERT_TRUE(InitWithDocumentCamera());
  ASSERT_TRUE(SlotSize(640, 480));
  if (!StartedDocumentCamera()) GTEST_SKIP() << "this build starts no camera";
  StampLog stamps(Host("stamps.txt"));
  ASSERT_EQ(startRecording_(0, Under("stopped.wmv").c_str()), 1) << LastError();
  ASSERT_TRUE(stamps.WaitFor(0.5));
  ASSERT_EQ(stop_(0), 1);
  ck_test::ProbedMedia media = ck_test::ProbeMedia(Host("stopped.wmv"));
  ASSERT_TRUE(media.ok);
  EXPECT_EQ(media.format, "asf");  // the stream is ASF whatever the name
  EXPECT_GT(media.duration, 0.2);
}

TEST_F(RecordingExports, AMicrophoneAddsAnAudioStream) {
  ASSERT_TRUE(InitWithDocumentCamera("[microphone]\nname = Desk Microphone\nrate = 16000\n"));
  ASSERT_TRUE(SlotSize(640, 480));
  if (!StartedDocumentCamera()) GTEST_SKIP() << "this build starts no camera";
  ASSERT_EQ(startRecording_(0, Under("talk.asf").c_str()), 1) << LastError();
  Sleep(700);
  ASSERT_EQ(stopRecording_(0), 1);
  ck_test::ProbedMedia media = ck_test::ProbeMedia(Host("talk.asf"));
  ASSERT_TRUE(media.ok);
  ASSERT_NE(media.First("audio"), nullptr);
  ASSERT_NE(media.First("video"), nullptr);
  EXPECT_EQ(media.First("video")->width, 640);
}

// More than ten megapixels: the recording still runs, at one picture a
// second.
TEST_F(RecordingExports, AHugeSlotRecordsWithoutCrashing) {
  VirtualCameras("[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 4096x2560\nfps = 2\n"
                 "procamp.sharpness = 0 6 1 4\n");
  ASSERT_EQ(init_(), 1);
  ASSERT_TRUE(SlotSize(4096, 2560));
  if (!StartedDocumentCamera()) GTEST_SKIP() << "this build starts no camera";
  ASSERT_EQ(startRecording_(0, Under("huge.asf").c_str()), 1) << LastError();
  Sleep(1500);
  ASSERT_EQ(stopRecording_(0), 1) << LastError();
  ck_test::ProbedMedia media = ck_test::ProbeMedia(Host("huge.asf"));
  ASSERT_TRUE(media.ok);
  ASSERT_NE(media.First("video"), nullptr);
  EXPECT_EQ(media.First("video")->width, 4096);
}

}  // namespace
