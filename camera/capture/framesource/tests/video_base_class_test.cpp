// The defaults of the frame-source interface, which sources that do not
// override an operation answer with.
#include "capture/framesource/grab_data.h"
#include "capture/framesource/video_base_class.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Overrides nothing, so each call reaches a default body. It also proves that both interfaces can
// be combined in one concrete class with no further code.
class BareSource : public CVideoBaseClass, public IGrabData {};

TEST(CVideoBaseClass, DefaultsSayNothingIsSupported) {
  // Held by the base pointer, as sources are: calls go through virtual dispatch and deletion
  // through the base's virtual destructor.
  std::unique_ptr<CVideoBaseClass> source = std::make_unique<BareSource>();
  wchar_t ids[32];
  LONG v = 5, f = 5;
  // Here -1 marks a failure, while the combo call below answers 0, meaning no names were added.
  EXPECT_EQ(source->EnumDeviceIds(ids, 32), -1);
  EXPECT_EQ(source->FillDeviceNameCombo(nullptr), 0);
  EXPECT_EQ(source->SetVideoProcAmp(0, &v), E_FAIL);
  EXPECT_EQ(source->GetVideoProcAmp(0, &v, &f), E_FAIL);
  EXPECT_EQ(source->GetVideoProcAmpRange(0, &v, &v, &v, &v, &f), E_FAIL);
  EXPECT_EQ(source->SetCameraControl(0, 1), E_FAIL);
  EXPECT_EQ(source->GetCameraControl(0, &v, &f), E_FAIL);
  EXPECT_EQ(source->GetCameraControlRange(0, &v, &v, &v, &v, &f), E_FAIL);
  EXPECT_EQ(source->SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), E_FAIL);
  EXPECT_FALSE(source->Run());
  EXPECT_FALSE(source->Stop());
  EXPECT_EQ(source->GetFormatCount(), 0);
  EXPECT_EQ(source->GetDeviceFormatCount(L"a", L"b", 0), 0);
  std::vector<int> subtypes;
  EXPECT_FALSE(source->GetSubtypes(&subtypes));
  EXPECT_FALSE(source->GetDeviceSubtypes(L"a", L"b", 0, &subtypes));
  // Starting at 7 rather than 0 lets the later GetResolution checks show that the zeros were
  // really written.
  int w = 7, h = 7;
  EXPECT_EQ(source->GetResolutionAt(0, &w, &h), -1);
  EXPECT_EQ(source->GetDeviceResolutionAt(L"a", L"b", 0, 0, &w, &h), -1);
  EXPECT_EQ(source->CountDevicesByInstance(L"a", L"b", L"c"), 0);
  EXPECT_EQ(source->CountDevicesById(L"a", L"b"), 0);
  EXPECT_EQ(source->CountDevicesByName(L"a"), 0);
  EXPECT_FALSE(source->GetDeviceFriendlyName(L"a", L"b", 0, ids, 32));
  EXPECT_TRUE(source->GrabStillFrame().empty());
  EXPECT_EQ(source->SetResolution(640, 480), E_FAIL);
  source->GetResolution(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(source->SetResolutionIndex(1), E_FAIL);
  int kind = 9, code = 9;
  EXPECT_FALSE(source->GetGraphEvent(&kind, &code));
  EXPECT_EQ(source->GetState(), 0);
  EXPECT_FALSE(source->DeviceHasStillPin(L"a", L"b", 0));
  // These setters return nothing, so the test can only show that the defaults accept the calls, a
  // null slot included.
  source->SetFrameSlot(nullptr);
  source->SetPreferMjpg(1);
  source->SetStillRotation(90);
  source->SetFrameRate(15);
  source->ReservedInt(1);
  source->ReservedDouble(1.0);

  // A second object is needed because the pointer above has type CVideoBaseClass, which does not
  // offer the IGrabData methods.
  BareSource grab;
  EXPECT_FALSE(grab.PushFrame(nullptr));
  EXPECT_TRUE(grab.GetCurrentFrame().empty());
  EXPECT_FALSE(grab.Reserved2(1, 2, 3, 4));
  EXPECT_FALSE(grab.Reserved3(1, 2, 3, 4));
}

}  // namespace
