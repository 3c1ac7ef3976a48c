// Binding, set-up, running and frames of the streamer source against the
// scripted streamer library.
#include "streamer_test_util.h"

#include "capture/handoff/bgr24_data.h"

namespace {

using streamertest::StreamerTest;
using streamertest::WaitFor;

TEST_F(StreamerTest, WithoutTheLibraryEverythingFailsQuietly) {
  testing::internal::CaptureStdout();
  // The test's own folder holds no streamer library, so loading fails, and it must do so without
  // printing.
  CPQNStreamerData source(streamertest::Folder(files_.dir()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The failed set-up keeps the source in its created state, which is why Run refuses below.
  EXPECT_EQ(source.SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(source.GetState(), CPQNStreamerData::kCreated);
  EXPECT_FALSE(source.Run());
  EXPECT_EQ(source.GetFormatCount(), -1);
  EXPECT_EQ(source.GetDeviceFormatCount(L"10.0.0.8", nullptr, 0), -1);
  EXPECT_EQ(source.CountDevicesById(L"10.0.0.8", nullptr), 0);
  EXPECT_EQ(source.SetResolution(640, 480), 1);
  EXPECT_EQ(source.SetResolutionIndex(0), 1);
  EXPECT_EQ(source.SetCameraControl(4, 1), 1);
  LONG v, f;
  // Without the library a read gives E_FAIL while the write above gives 1; callers that compare
  // exact codes see the difference.
  EXPECT_EQ(source.GetCameraControl(4, &v, &f), E_FAIL);
  EXPECT_EQ(source.SetVideoProcAmp(0, &v), E_FAIL);
  // Starting from 5 proves that GetResolution writes zeros when there is no size, instead of
  // leaving the variables alone.
  int w = 5, h = 5;
  source.GetResolution(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // Stopping a source that never ran succeeds, so an owner may call it regardless of state.
  EXPECT_TRUE(source.Stop());
}

TEST_F(StreamerTest, BindingStopsAtTheFirstMissingEntryPoint) {
  testing::internal::CaptureStdout();
  // Binding goes through the entry points in a fixed order and ends at the first one not found, so
  // one missing name also disables those after it. Only that one name is printed.
  CPQNStreamerData source(streamertest::VariantFolder("pqn_wmp_without_uninit"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tave, Get MV_ScanDevice_UnInit() failed\n");
  // Loaded, so it sets up, but nothing after the scan is bound.
  EXPECT_EQ(source.SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_FALSE(source.Run());
  EXPECT_EQ(source.GetFormatCount(), -1);
  // An empty journal shows that the failed Run and format count never got as far as a library
  // call.
  EXPECT_TRUE(Journal().empty());
}

TEST_F(StreamerTest, AddressFitsNineteenCharactersAndIsRefusedLonger) {
  auto source = Source();
  int kind = 7;
  // There is no event to read before the source runs; the same call succeeds with kind 0 once it
  // is running.
  EXPECT_FALSE(source->GetGraphEvent(&kind, nullptr));
  EXPECT_EQ(source->SetupVideo(nullptr, nullptr, nullptr, nullptr, 0, 0), 1);
  // The address has 12 characters, the port with its colon 6, and the x makes 19, the longest
  // accepted. One more character gives 20 and E_FAIL.
  EXPECT_EQ(source->SetupVideo(L"10.100.200.1:65535x", nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(source->SetupVideo(L"10.100.200.1:65535xy", nullptr, nullptr, nullptr, 0, 0), E_FAIL);
  // The refused text neither undoes the set-up nor replaces the address: the connect below still
  // uses the 19-character one.
  EXPECT_EQ(source->GetState(), CPQNStreamerData::kSetUp);
  ASSERT_TRUE(source->Run());
  EXPECT_TRUE(Journaled("PQN_WMP_ConnectDevice 10.100.200.1:65535x mnbvc -> 0"));
  // Refused while running: the stream goes on.
  EXPECT_EQ(source->SetupVideo(std::wstring(40, L'1').c_str(), nullptr, nullptr, nullptr, 0, 0), E_FAIL);
  EXPECT_EQ(source->GetState(), CPQNStreamerData::kRunning);
  EXPECT_TRUE(source->GetGraphEvent(&kind, nullptr));
  EXPECT_EQ(kind, 0);
}

TEST_F(StreamerTest, FramesFlowUntilStop) {
  Script("resolution=96x64\nframe_interval_ms=5\n");
  auto source = Source();
  EXPECT_FALSE(source->Run());  // not set up
  ASSERT_EQ(source->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(source->Run());
  EXPECT_EQ(source->GetState(), CPQNStreamerData::kRunning);
  // Run on a running source reports success and changes nothing; the next connection, after the
  // stop, is number 2.
  EXPECT_TRUE(source->Run());
  // Frames are decoded on another thread, so the first one must be waited for before PushFrame has
  // anything to give.
  ASSERT_TRUE(WaitFor([&] { return source->GetCurrentFrame().cols == 96; }));
  mvcam::CBGR24Data receiver;
  ASSERT_TRUE(source->PushFrame(&receiver));
  EXPECT_EQ(receiver.height(), 64);
  // Byte 2 of a blue, green, red pixel is the red value.
  EXPECT_NEAR(receiver.data()[2], 200, 10);  // bottom (red) row first
  int w = 0, h = 0;
  source->GetResolution(&w, &h);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 64);

  EXPECT_TRUE(source->Stop());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Exit ClientDecodeThd\n"), std::string::npos);
  EXPECT_NE(printed.find("Exit Client2ServerThread\n"), std::string::npos);
  const std::string last = "CPQNStreamerData::Stop\n";
  ASSERT_GE(printed.size(), last.size());
  // The stop text has to be the very last output, so both threads have printed their exit texts
  // before Stop finishes.
  EXPECT_EQ(printed.substr(printed.size() - last.size()), last);
  EXPECT_EQ(source->GetState(), CPQNStreamerData::kSetUp);
  // Frames are handed out only while running; the last picture is not available after a stop.
  EXPECT_FALSE(source->PushFrame(&receiver));
  EXPECT_TRUE(source->GetCurrentFrame().empty());
  EXPECT_TRUE(Journaled("PQN_WMP_Video_End 1"));
  EXPECT_TRUE(Journaled("PQN_WMP_Disconnect 1"));
  EXPECT_FALSE(Journaled("PQN_WMP_Serial_Begin"));  // bound, never called

  // Again after a stop, on a new connection.
  ASSERT_TRUE(source->Run());
  EXPECT_TRUE(Journaled("PQN_WMP_Video_Begin 2 -> 0"));
  ASSERT_TRUE(WaitFor([&] { return !source->GetCurrentFrame().empty(); }));
}

TEST_F(StreamerTest, ConnectAndVideoStartFailuresStopRun) {
  auto source = Source();
  ASSERT_EQ(source->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
  // The same source is used for all attempts: a failed Run leaves it set up, and a changed script
  // takes effect at the next connect.
  Script("connect_error=-12\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(source->Run());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "connect fail, error code:-12\n");
  Script("video_begin_error=-5\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(source->Run());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open video stream fail, error code:-5\n");
  EXPECT_TRUE(Journaled("PQN_WMP_Disconnect 1"));  // the half-open connection
  EXPECT_EQ(source->GetState(), CPQNStreamerData::kSetUp);
  // The access text comes from the installation's setting.
  Script("access=qwert\n");
  EXPECT_FALSE(source->Run());
  // The setting is read at Run and not when the source is made, since this existing source picks
  // up the new text.
  setenv("MVCAM_STREAMER_ACCESS", "qwert", 1);
  EXPECT_TRUE(source->Run());
}

TEST_F(StreamerTest, SizeAskedBeforeRunIsSentAfterTheVideoStarts) {
  auto source = Source();
  ASSERT_EQ(source->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
  // Before Run the size is only remembered, so 0 means accepted and not yet applied.
  EXPECT_EQ(source->SetResolution(800, 600), 0);
  EXPECT_FALSE(Journaled("PQN_WMP_Video_SetResolu"));
  ASSERT_TRUE(source->Run());
  auto journal = Journal();
  // Guards the fixed indexes below. Entry 1 must be the video start and entry 2 the size, because
  // the order is what is being tested.
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[1], "PQN_WMP_Video_Begin 1 -> 0");
  EXPECT_EQ(journal[2], "PQN_WMP_Video_SetResolu 1 800x600");
  ASSERT_TRUE(WaitFor([&] { return source->GetCurrentFrame().cols == 800; }));
  source->Stop();

  // Stop forgets a waiting size; one with a 0 is never sent.
  auto other = Source();
  ASSERT_EQ(other->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(other->SetResolution(0, 600), 0);
  ASSERT_TRUE(other->Run());
  // Both sources write to one journal. The single entry is the first source's 800x600, so the 0 by
  // 600 request added none even though SetResolution returned 0.
  EXPECT_EQ(Calls("PQN_WMP_Video_SetResolu").size(), 1u);
}

TEST_F(StreamerTest, WithoutTheAbilityCallFramesStillFlow) {
  // The calls needed to connect and fetch frames are bound before the ability call, while the size
  // and control calls are lost with it. Streaming therefore works and the settings below fail.
  CPQNStreamerData source(streamertest::VariantFolder("pqn_wmp_without_ability"));
  ASSERT_EQ(source.SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
  ASSERT_TRUE(source.Run());
  EXPECT_EQ(source.GetFormatCount(), -1);
  EXPECT_EQ(source.SetResolution(320, 240), 1);
  EXPECT_EQ(source.SetCameraControl(4, 1), 1);
  ASSERT_TRUE(WaitFor([&] { return !source.GetCurrentFrame().empty(); }));
}

}  // namespace

namespace {

TEST(StreamerFactory, HookMakesTheSourceOverTheLibraryBesideTheCode) {
  // The test program is the module here, so the library is looked for
  // beside it and not found: the source stands, unbound.
  std::unique_ptr<CVideoBaseClass> source = mvcam::NewStreamerFrameSource();
  // The hook returns the base class, so the cast checks which source was really made.
  ASSERT_NE(dynamic_cast<CPQNStreamerData*>(source.get()), nullptr);
  // The result 1 is the answer of a source without its library; a loaded one would return 0.
  EXPECT_EQ(source->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 1);
}

}  // namespace
