// The client thread: poll answers, time-outs, a lost connection, and frames
// dropped while one is being decoded.
#include "streamer_test_util.h"

#include <w32/testing/ui.h>
#include <w32/user.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

using streamertest::StreamerTest;
using streamertest::WaitFor;

int LostKind(CPQNStreamerData& source) {
  int kind = -1;
  source.GetGraphEvent(&kind, nullptr);
  return kind;
}

TEST_F(StreamerTest, FiftyTimeoutsInARowGiveTheConnectionUp) {
  Script("poll=timeout*50\n");
  testing::internal::CaptureStdout();
  auto source = Running();
  ASSERT_TRUE(WaitFor([&] { return LostKind(*source) == 1; }));
  ASSERT_TRUE(WaitFor([&] { return Journaled("PQN_WMP_Disconnect 1"); }));
  EXPECT_EQ(Calls("PQN_WMP_Poll 1 500").size(), 50u);
  EXPECT_TRUE(Journaled("PQN_WMP_Video_End 1"));
  // The state stays running until the owner stops the source.
  EXPECT_EQ(source->GetState(), CPQNStreamerData::kRunning);
  EXPECT_TRUE(source->Run());
  source->Stop();
  std::string printed = testing::internal::GetCapturedStdout();
  size_t timeouts = 0;
  for (size_t at = 0; (at = printed.find("PQN_RET_TIMEOUT \n", at)) != std::string::npos; ++at) ++timeouts;
  EXPECT_EQ(timeouts, 50u);
}

TEST_F(StreamerTest, ASuccessfulPollStartsTheCountAgain) {
  // 49 time-outs twice, each followed by a frame, and a stretch of other
  // failures that count for nothing: never 50 in a row.
  Script("poll=timeout*49 frame timeout*49 idle timeout*2 frame error*3 7 timeout*49 frame\n"
         "frame_interval_ms=5\n");
  auto source = Running();
  // Past the script: the streamer's own frames.
  ASSERT_TRUE(WaitFor([&] { return Calls("PQN_WMP_Video_RequestVideoData 1 -> 0").size() >= 6; }));
  EXPECT_EQ(LostKind(*source), 0);
  EXPECT_FALSE(Journaled("PQN_WMP_Disconnect"));
}

TEST_F(StreamerTest, OtherFailuresDoNotBreakARunOfTimeouts) {
  Script("poll=timeout*49 error timeout\n");
  auto source = Running();
  EXPECT_TRUE(WaitFor([&] { return LostKind(*source) == 1; }));
}

TEST_F(StreamerTest, ALostConnectionIsGivenUpAtOnceAndANewRunStartsClean) {
  Script("poll=frame lost\n");
  auto source = Running();
  ASSERT_TRUE(WaitFor([&] { return LostKind(*source) == 1; }));
  EXPECT_EQ(Calls("PQN_WMP_Poll").size(), 2u);
  source->Stop();
  Script("frame_interval_ms=5\n");
  ASSERT_TRUE(source->Run());
  EXPECT_EQ(LostKind(*source), 0);
  EXPECT_TRUE(WaitFor([&] { return !source->GetCurrentFrame().empty(); }));
}

TEST_F(StreamerTest, AFailedVideoRequestEndsTheClientWithoutTheLostFlag) {
  Script("request_error_at=3\nframe_interval_ms=5\n");
  auto source = Running();
  ASSERT_TRUE(WaitFor([&] { return Journaled("PQN_WMP_Disconnect 1"); }));
  EXPECT_EQ(Calls("PQN_WMP_Video_RequestVideoData").size(), 3u);
  EXPECT_EQ(LostKind(*source), 0);
}

TEST_F(StreamerTest, ParameterChangesAreAskedAndOnlyVideoEventsFetchFrames) {
  Script("poll=param both lost\nparam_change_type=0x24\n");
  testing::internal::CaptureStdout();
  auto source = Running();
  ASSERT_TRUE(WaitFor([&] { return Calls("PQN_WMP_GetParamChangeType").size() == 2; }));
  ASSERT_TRUE(WaitFor([&] { return !source->GetCurrentFrame().empty(); }));
  source->Stop();
  EXPECT_EQ(Calls("PQN_WMP_Video_RequestVideoData").size(), 1u);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Tave, -------------------------------para_change_type = 0x24\n"), std::string::npos);
}

constexpr UINT kFrameNotice = WM_USER + 5;
int g_notices = 0;

LRESULT CALLBACK Receiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kFrameNotice) ++g_notices;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(StreamerTest, FramesThatComeDuringADecodeAreDropped) {
  // A large picture takes its time to decode while the streamer offers a
  // new frame every millisecond.
  g_notices = 0;  // what an earlier run (--gtest_repeat) counted does not count
  cv::Mat noise(2000, 3000, CV_8UC3);
  cv::randu(noise, 0, 255);
  std::string big = files_.dir() + "/big.jpg";
  ASSERT_TRUE(cv::imwrite(big, noise, {cv::IMWRITE_JPEG_QUALITY, 95}));
  Script("frames=" + big + "\nframe_interval_ms=1\n");

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = Receiver;
  cls.lpszClassName = L"StreamerTestReceiver";
  RegisterClassExW(&cls);
  HWND window = CreateWindowExW(0, L"StreamerTestReceiver", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  auto source = Source();
  source->SetNotifyWindow(window, kFrameNotice);
  ASSERT_EQ(source->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
  ASSERT_TRUE(source->Run());
  ASSERT_TRUE(w32::testing::PumpUntil([] { return g_notices >= 3; }, 20000));
  source->Stop();
  w32::testing::PumpPending();
  const size_t fetched = Calls("PQN_WMP_Video_RequestVideoData 1 -> 0").size();
  // Each decode lets many frames pass; none is queued for later.
  EXPECT_GE(g_notices, 3);
  EXPECT_LT(static_cast<size_t>(g_notices) * 3, fetched) << g_notices << " decoded of " << fetched;
  EXPECT_EQ(source->GetCurrentFrame().cols, 0);  // stopped: nothing handed out
  DestroyWindow(window);
}

}  // namespace
