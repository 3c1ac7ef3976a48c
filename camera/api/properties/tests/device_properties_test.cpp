// Live device properties reach the holder's display and frame source.
#include "api/properties/device_properties.h"

#include <gtest/gtest.h>

#include "api/frame/error_codes.h"
#include "scripted_slot_holder.h"

namespace {

using mvcam::DeviceSettings;
namespace err = mvcam::err;
namespace scripted = mvcam::scripted;

// Runs SetDeviceProperty against a scripted holder that needs no camera. The script decides what
// the control calls return, and the journal keeps the calls the holder received, in order.
class DevicePropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scripted::SetHolderScript(script_);
    holder_ = mvcam::CreateSlotHolder(1);
    mvcam::ResetDeviceSettings(settings_);
  }
  // The last journal in the list, so after Rescript() it is the new holder's and not that of the
  // one made in SetUp.
  const scripted::HolderJournal& Journal() { return *scripted::HolderJournals().back(); }
  // Needed after a change to script_, because SetUp has already made a holder from the default
  // script.
  void Rescript() {
    scripted::SetHolderScript(script_);
    holder_ = mvcam::CreateSlotHolder(1);
  }

  scripted::HolderScript script_;
  std::unique_ptr<mvcam::SlotHolder> holder_;
  DeviceSettings settings_;
};

TEST_F(DevicePropertiesTest, MjpgPreferenceIsStoredForTheNextStart) {
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 0, 0), 0);
  EXPECT_FALSE(settings_.preferMjpg);
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 0, 1), 0);
  EXPECT_TRUE(settings_.preferMjpg);
  // The flag was just set to true, so this shows that 2 switches it off and is not ignored.
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 0, 2), 0);
  EXPECT_FALSE(settings_.preferMjpg);
  // The preference lives in the settings alone; nothing reaches the running holder.
  EXPECT_TRUE(Journal().calls.empty());
}

TEST_F(DevicePropertiesTest, ZoomGoesToTheDisplay) {
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 1, 0), 0);
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 1, 5), 0);
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 2, 1), 0);
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 2, 0), 0);
  // Values arrive unchanged, 5 included, and no CreateSource appears, as zooming does not ask for
  // a frame source.
  EXPECT_EQ(Journal().Joined(), "EnableWheelZoom 0\nEnableWheelZoom 5\nZoom 1\nZoom 0\n");
}

TEST_F(DevicePropertiesTest, ControlsGoToTheSourceMadeWhenMissing) {
  // The four numbers are the two ends of both control ranges.
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 100, -10), 0);
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 109, 30), 0);
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 200, 4), 0);
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 206, 68), 0);
  // CreateSource is there once: the first control call makes the source and the other three find
  // it. Property 109 arrives as index 9 and 206 as index 6.
  EXPECT_EQ(Journal().Joined(),
            "CreateSource\nSetVideoProcAmp 0 -10\nSetVideoProcAmp 9 30\nSetCameraControl 0 4\nSetCameraControl 6 68\n");
}

TEST_F(DevicePropertiesTest, RefusedControlsAndUnknownNumbers) {
  // As a signed HRESULT this value is negative, which is what SetDeviceProperty takes for a
  // refusal.
  script_.controlResult = static_cast<HRESULT>(0x80070057);  // E_INVALIDARG
  Rescript();
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 104, 1000), err::kVideoProcAmpRefused);
  EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, 203, 1000), err::kCameraControlRefused);
  // Picks the neighbours of each range, such as 99 and 110 around 100 to 109, and numbers in the
  // gaps between.
  for (int property : {-1, 3, 99, 110, 150, 199, 207, 300})
    EXPECT_EQ(mvcam::SetDeviceProperty(*holder_, settings_, property, 1), err::kBadDeviceProperty) << property;
  // One call of each kind, from the two refused settings above; no unknown number got as far as
  // the source.
  EXPECT_EQ(Journal().Count("SetVideoProcAmp"), 1);
  EXPECT_EQ(Journal().Count("SetCameraControl"), 1);
}

}  // namespace
