// Capture sizes and controls of the streamer source.
#include "streamer_test_util.h"

namespace {

using streamertest::StreamerTest;

TEST_F(StreamerTest, AbilityGroupsMakeTheSizeList) {
  // Sizes with a zero side and the group marked off are left out: 1600x1200, 1280x960 and 640x480
  // remain of the six. The printed i is the place within its own group, counting skipped entries,
  // so 1280x960 prints i = 2 although its index in the finished list is 1.
  Script("ability=1600x1200 0x600 1280x960\nability_off=800x600\nability=640x480 320x0\n");
  auto source = Source();
  ASSERT_EQ(source->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
  // No connection yet: the ability call's own failure comes back.
  EXPECT_EQ(source->GetFormatCount(), -1);
  testing::internal::CaptureStdout();
  // This call connects by itself, and the list it reads stays with the source for the index
  // lookups below.
  EXPECT_EQ(source->GetDeviceFormatCount(L"10.0.0.8", nullptr, 0), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Tave, Resolution: 1600 * 1200, i = 0\n"
            "Tave, Resolution: 1280 * 960, i = 2\n"
            "Tave, Resolution: 640 * 480, i = 0\n");
  int w = 0, h = 0;
  EXPECT_EQ(source->GetResolutionAt(1, &w, &h), 0);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960);
  // Three sizes allow the indexes 0 to 2; 3 is the first one past the end.
  EXPECT_EQ(source->GetResolutionAt(3, &w, &h), -1);
  EXPECT_EQ(source->GetResolutionAt(-1, &w, &h), -1);
  // The list once read is kept.
  EXPECT_EQ(source->GetFormatCount(), 3);
  // One call failed before the connection and one filled the list; the last count was answered
  // from the kept list without a third.
  EXPECT_EQ(Calls("PQN_WMP_Video_GetAbility").size(), 2u);
}

TEST_F(StreamerTest, ConnectingByNameCountsTheStreamer) {
  Script("streamer=10.0.0.8\nability=640x480\n");
  auto source = Source();
  EXPECT_EQ(source->CountDevicesById(L"10.0.0.8", nullptr), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(source->CountDevicesById(L"10.0.0.9", nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "connect fail, error code:-3\n");
  EXPECT_EQ(source->GetDeviceFormatCount(L"10.0.0.9", nullptr, 0), -1);
  int w = 0, h = 0;
  EXPECT_EQ(source->GetDeviceResolutionAt(L"10.0.0.8", nullptr, 0, 0, &w, &h), 0);
  EXPECT_EQ(w, 640);
  // A streamer that reports no size is not counted.
  Script("ability_off=640x480\n");
  // A new source is needed after each script change, because the first one would answer from the
  // list it has kept.
  auto empty = Source();
  EXPECT_EQ(empty->CountDevicesById(L"10.0.0.8", nullptr), 0);
  Script("ability_error=5\n");
  auto failing = Source();
  EXPECT_EQ(failing->CountDevicesById(L"10.0.0.8", nullptr), 1);  // the error 5 is non-zero
  EXPECT_EQ(failing->GetFormatCount(), 5);
}

TEST_F(StreamerTest, SizesByIndexAndDirectly) {
  Script("ability=1600x1200 640x480\n");
  auto source = Running();
  // With two sizes, index 2 is just past the end. Bad indexes return 1 and must not reach the
  // library, which the journal check confirms.
  EXPECT_EQ(source->SetResolutionIndex(2), 1);
  EXPECT_EQ(source->SetResolutionIndex(-1), 1);
  EXPECT_FALSE(Journaled("PQN_WMP_Video_SetResolu"));
  EXPECT_EQ(source->SetResolutionIndex(1), 0);
  EXPECT_TRUE(Journaled("PQN_WMP_Video_SetResolu 1 640x480"));
  int w = 0, h = 0;
  source->GetResolution(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // A size given directly is not matched against the list: 1024x768 was not reported by the
  // streamer and is still sent.
  EXPECT_EQ(source->SetResolution(1024, 768), 0);
  EXPECT_TRUE(Journaled("PQN_WMP_Video_SetResolu 1 1024x768"));

  Script("ability_off=640x480\n");
  auto none = Running();
  // With no size reported even index 0 is out of range.
  EXPECT_EQ(none->SetResolutionIndex(0), 1);
}

TEST_F(StreamerTest, ExposureIsLibraryControlNine) {
  // The script line reads: control 9, valid 1, minimum -10, current -5, maximum 0, step 1, default
  // -6, flags 2.
  Script("control=9 1 -10 -5 0 1 -6 2\n");
  auto source = Running();
  testing::internal::CaptureStdout();
  // Property 4 maps to library control 9. The write first reads the control, which is why the old
  // value -5 is printed, then sends the whole set back with only the current value changed to -8.
  EXPECT_EQ(source->SetCameraControl(4, -8), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tave, ---ret = 0, val_valid = 1, curval = -5\n");
  EXPECT_TRUE(Journaled("PQN_WMP_Video_GetVideoCtrl 1 9 -> 0"));
  EXPECT_TRUE(Journaled("PQN_WMP_Video_SetVideoCtrl 1 9 1 -10 -8 0 1 -6 2 -> 0"));
  LONG value = 0, flags = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(source->GetCameraControl(4, &value, &flags), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tave, ---ret = 0, val_valid = 1, curval = -8\n");
  EXPECT_EQ(value, -8);
  EXPECT_EQ(flags, 2);
  LONG min, max, step, def;
  EXPECT_EQ(source->GetCameraControlRange(4, &min, &max, &step, &def, &flags), 0);
  EXPECT_EQ(std::vector<LONG>({min, max, step, def, flags}), std::vector<LONG>({-10, 0, 1, -6, 2}));

  // Properties without a library control, and image properties, are not
  // offered.
  for (LONG property : {0L, 1L, 2L, 3L, 5L, 6L, 12L}) {
    // The output variables still hold results of the good reads above, so only the return codes
    // are checked here.
    EXPECT_EQ(source->SetCameraControl(property, 1), E_FAIL) << property;
    EXPECT_EQ(source->GetCameraControl(property, &value, &flags), E_FAIL) << property;
  }
  EXPECT_EQ(source->GetVideoProcAmp(0, &value, &flags), E_FAIL);
}

TEST_F(StreamerTest, AControlThatCannotBeReadIsNotWritten) {
  Script("control=5 1 0 0 10 1 5 0\n");  // no control 9
  auto source = Running();
  LONG value = 77, flags = 77;
  // Setting depends on the read before it. With control 9 absent the read fails, the result is 1
  // and no write is sent.
  EXPECT_EQ(source->SetCameraControl(4, 3), 1);
  EXPECT_EQ(source->GetCameraControl(4, &value, &flags), 1);
  // The starting 77 shows that a failed read leaves the caller's value untouched.
  EXPECT_EQ(value, 77);
  EXPECT_FALSE(Journaled("PQN_WMP_Video_SetVideoCtrl"));
  // Before any connection the read fails the same way.
  auto idle = Source();
  EXPECT_EQ(idle->SetCameraControl(4, 3), 1);
}

}  // namespace
