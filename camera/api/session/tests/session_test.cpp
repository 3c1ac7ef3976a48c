// Slot discovery, the device count, resolutions and colour mode.
#include "api/frame/error_codes.h"
#include "session_fixture.h"

#include <string>

namespace mvcam {
namespace {

std::string Size(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

TEST_F(SessionTest, FreshSessionHasResetSlotsAndEmptyLists) {
  CMVCameraInterfacePrivate session;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_EQ(session.Settings(slot).modelType, -1);
    EXPECT_EQ(session.Settings(slot).state, kSlotNotStarted);
    EXPECT_EQ(session.Holder(slot), nullptr);
  }
  ASSERT_NE(session.Lists(), nullptr);
  EXPECT_EQ(session.Lists()->Resolutions(0), nullptr);
  EXPECT_EQ(session.DeviceCount(), 0);
}

TEST_F(SessionTest, DiscoveryFillsEachSlotFromItsCamera) {
  CMVCameraInterfacePrivate session;
  EXPECT_EQ(session.DiscoverDocumentSlot(), 0);
  EXPECT_EQ(session.DiscoverPortraitSlot(), 0);
  EXPECT_EQ(session.DiscoverThirdSlot(), err::kNoThirdCamera);

  const DeviceSettings& doc = session.Settings(0);
  EXPECT_EQ(doc.modelType, 4);
  EXPECT_STREQ(doc.vid, L"3C4D");
  EXPECT_STREQ(doc.pid, L"A640");
  // The camera reports only 640x480 and 3742x2806, yet the list has four entries, and the slot
  // starts at the first of them, 4608x3456.
  EXPECT_EQ(Size(doc.width, doc.height), "4608x3456");
  EXPECT_EQ(doc.xDpi, 382);
  EXPECT_EQ(doc.yDpi, 382);
  EXPECT_EQ(doc.state, kSlotNotStarted);
  EXPECT_TRUE(doc.mjpgOffered);
  EXPECT_TRUE(doc.stillPinOffered);
  EXPECT_EQ(session.Lists()->Resolutions(0)->size(), 4u);

  const DeviceSettings& portrait = session.Settings(1);
  EXPECT_EQ(portrait.modelType, 2);
  // The portrait slot starts at 640x480 although its list begins with 2592x1944, so the default is
  // not simply the first entry for every slot.
  EXPECT_EQ(Size(portrait.width, portrait.height), "640x480");
  EXPECT_EQ(portrait.xDpi, 96);
  EXPECT_FALSE(portrait.mjpgOffered);
  EXPECT_FALSE(portrait.stillPinOffered);
  // 01F4 adds 2048x1536 and 2592x1944 to what the camera reports.
  EXPECT_EQ(session.Lists()->Resolutions(1)->size(), 4u);

  // The missing camera is recorded in the slot's state as well as in the return code, and the
  // model type stays at its reset value.
  EXPECT_EQ(session.Settings(2).state, kSlotNoCamera);
  EXPECT_EQ(session.Settings(2).modelType, -1);
  EXPECT_EQ(session.DeviceCount(), 2);
}

TEST_F(SessionTest, CameraOfAnUnknownClassLeavesItsSlotEmpty) {
  // Same ids as the fixture's document camera, but with 6, 6 in place of 4, 6. Matching ids alone
  // do not fill the slot.
  scripted::SetCameras({scripted::MakeCamera(L"3C4D", L"A640", 6, 6)});
  CMVCameraInterfacePrivate session;
  EXPECT_EQ(session.DiscoverDocumentSlot(), err::kNoDocumentCamera);
  EXPECT_EQ(session.Settings(0).state, kSlotNoCamera);
  EXPECT_EQ(session.Settings(0).modelType, -1);
}

TEST_F(SessionTest, DeviceCountNeedsTheDocumentCamera) {
  const struct {
    std::vector<scripted::Camera> cameras;
    // The count expected after discovery. A portrait camera alone gives 0, since without a
    // document camera the others are not counted; with one, each further filled slot adds 1.
    int count;
  } cases[] = {
      {{}, 0},
      {{scripted::MakeCamera(L"1E4E", L"01F4", 3, 10)}, 0},
      {{scripted::MakeCamera(L"3C4D", L"1A2B", 3, 10)}, 1},
      {{scripted::MakeCamera(L"3C4D", L"1A2B", 3, 10), scripted::MakeCamera(L"1E4F", L"E0C8", 4, 6)}, 2},
      {{scripted::MakeCamera(L"3C4D", L"1A2B", 3, 10), scripted::MakeCamera(L"1E4F", L"E0C8", 4, 6),
        scripted::MakeCamera(L"1E4E", L"A0C8", 50, 100)},
       3},
  };
  for (auto& c : cases) {
    // The cameras must be in place before Discovered() runs, which builds a new session for each
    // case and drops the previous one.
    scripted::SetCameras(c.cameras);
    EXPECT_EQ(Discovered().DeviceCount(), c.count) << c.cameras.size();
  }
}

TEST_F(SessionTest, DocumentResolutionKeepsTheNearestAndAsksForAReportedSize) {
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.SetDocumentResolution(4000, 3000), 0);
  // The slot keeps 4000x3000 although the camera does not report it. What goes to the source at
  // the start is 640x480, a size the camera does report.
  EXPECT_EQ(Size(session.Settings(0).width, session.Settings(0).height), "4000x3000");
  EXPECT_EQ(session.StartSlot(0, Window(7)), 0);
  EXPECT_EQ(Journal().Count("SetSourceResolution 640x480"), 1);  // the start re-applies the stored size
  EXPECT_EQ(session.SetDocumentResolution(3742, 2806), 0);
  EXPECT_EQ(Size(session.Settings(0).width, session.Settings(0).height), "3742x2806");
  // 3742x2806 is a reported size, so it reaches the source unchanged. The index -2 picks the entry
  // just before the final "Run".
  EXPECT_EQ(Journal().calls.end()[-2], "SetSourceResolution 3742x2806");
  EXPECT_EQ(Journal().calls.back(), "Run");  // a slot with a window runs again
}

TEST_F(SessionTest, RefusedCaptureSizeGivesTheSlotsCode) {
  scripted::HolderScript script;
  script.resolutionResult = -1;
  // Set before the first start, because each holder copies the script when it is made.
  scripted::SetHolderScript(script);
  // A third camera is added so that all three slots can start. Each slot's code is the base code
  // plus the slot number.
  scripted::SetCameras({TwoCameras()[0], TwoCameras()[1], scripted::MakeCamera(L"1E4F", L"E0C8", 4, 6)});
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StartSlot(0, Window(1)), err::kResolutionRefused);
  EXPECT_EQ(session.StartSlot(1, Window(2)), err::kResolutionRefused + 1);
  EXPECT_EQ(session.StartSlot(2, Window(3)), err::kResolutionRefused + 2);
  // The holders stay for the next start.
  EXPECT_NE(session.Holder(0), nullptr);
  // A refused size leaves the slot's size as it was.
  int32_t widths[kSlotCount], heights[kSlotCount];
  // Taken after the failed starts, so the comparison below shows only what the three setters do.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    widths[slot] = session.Settings(slot).width;
    heights[slot] = session.Settings(slot).height;
  }
  EXPECT_EQ(session.SetDocumentResolution(1, 1), err::kResolutionRefused);
  EXPECT_EQ(session.SetPortraitResolution(1, 1), err::kResolutionRefused + 1);
  EXPECT_EQ(session.SetThirdResolution(1, 1), err::kResolutionRefused + 2);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_EQ(session.Settings(slot).width, widths[slot]) << slot;
    EXPECT_EQ(session.Settings(slot).height, heights[slot]) << slot;
  }
}

TEST_F(SessionTest, DirectPathModelsTakeTheSizeAndReadItBack) {
  scripted::HolderScript script;
  // What GetResolution reports back, chosen to differ from every size requested here.
  script.sourceWidth = 1920;
  script.sourceHeight = 1080;
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& session = Discovered();
  // Overwritten after discovery, which would otherwise set the type from the camera. With this
  // type the requested 1234x567 is stored as it is, not swapped for a listed size.
  session.Settings(0).modelType = 301;
  EXPECT_EQ(session.SetDocumentResolution(1234, 567), 0);
  EXPECT_EQ(Size(session.Settings(0).width, session.Settings(0).height), "1234x567");
  session.Settings(1).modelType = 100;
  EXPECT_EQ(session.StartSlot(1, nullptr), 0);
  EXPECT_EQ(session.SetPortraitResolution(777, 555), 0);
  // With no window the slot does not run again, so the last entry is the read-back and this one is
  // the request. The slot then stores the 1920x1080 the source reports, not 777x555.
  EXPECT_EQ(Journal().calls.end()[-2], "SetSourceResolution 777x555");
  EXPECT_EQ(Size(session.Settings(1).width, session.Settings(1).height), "1920x1080");
}

TEST_F(SessionTest, CameraResolutionWithoutAListKeepsTheSize) {
  // The empty last argument gives the portrait camera no sizes at all, so there is nothing to
  // choose from.
  scripted::SetCameras({TwoCameras()[0], scripted::MakeCamera(L"1E4E", L"0109", 3, 10, {})});
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(Size(session.Settings(1).width, session.Settings(1).height), "640x480");
  // Still returns 0: having no list is not an error, and the slot stays at 640x480.
  EXPECT_EQ(session.SetPortraitResolution(1280, 720), 0);
  EXPECT_EQ(Size(session.Settings(1).width, session.Settings(1).height), "640x480");
}

TEST_F(SessionTest, ResolutionEntriesBySlotAndIndex) {
  CMVCameraInterfacePrivate& session = Discovered();
  const struct {
    int device, index, code;
    const char* size;
  } cases[] = {
      {0, -1, 0, "4608x3456"}, {0, 0, 0, "4608x3456"}, {0, 3, 0, "640x480"},   {0, 4, 400, "9x9"},
      {0, -2, 400, "9x9"},     {1, 0, 0, "2592x1944"}, {1, -1, 0, "640x480"},  {1, 9, 401, "9x9"},
      {2, 0, 402, "9x9"},      {3, 0, -1, "9x9"},      {-1, 0, -1, "9x9"},
  };
  for (auto& c : cases) {
    // Preset to 9, so a failed call shows that it left both outputs untouched.
    int32_t w = 9, h = 9;
    EXPECT_EQ(session.GetSlotResolution(c.device, c.index, w, h), c.code) << c.device << "/" << c.index;
    EXPECT_EQ(Size(w, h), c.size) << c.device << "/" << c.index;
  }
  EXPECT_EQ(session.GetSlotResolutionCount(0), 4);
  // Counting an empty slot gives 0, whereas asking for one of its entries is an error.
  EXPECT_EQ(session.GetSlotResolutionCount(2), 0);
  EXPECT_EQ(session.GetSlotResolutionCount(3), -1);
}

TEST_F(SessionTest, EmptyListIsRebuiltWithTheChosenPixelFormat) {
  auto document = scripted::MakeCamera(L"3C4D", L"1A2B", 3, 10, {{640, 480}});
  // 1600x1200 is offered in MJPG only, so the two formats give lists of different lengths: one
  // entry or two.
  document.mjpgSizes = {{1600, 1200}, {640, 480}};
  scripted::SetCameras({document});
  CMVCameraInterfacePrivate& session = Discovered();
  session.Lists()->Free();
  session.Settings(0).mjpgChosen = false;
  int32_t w = 0, h = 0;
  EXPECT_EQ(session.GetSlotResolution(0, 0, w, h), 0);
  EXPECT_EQ(Size(w, h), "640x480");
  // Freed again because only an empty list is rebuilt; the one just filled for the other format
  // would be kept.
  session.Lists()->Free();
  session.Settings(0).mjpgChosen = true;
  EXPECT_EQ(session.GetSlotResolutionCount(0), 2);
}

TEST_F(SessionTest, ColourModeOutsideZeroToTwoIsRefused) {
  CMVCameraInterfacePrivate& session = Discovered();
  // Slot 2 has no camera here, and the mode is stored all the same. The refused values below must
  // leave this 2 in place.
  EXPECT_EQ(session.SetSlotColorMode(2, 2), 0);
  for (int mode : {3, 9, 100, -1, INT32_MIN}) {
    EXPECT_EQ(session.SetSlotColorMode(2, mode), err::kBadImageProperty) << mode;
    EXPECT_EQ(session.Settings(2).colorMode, 2) << mode;
  }
  EXPECT_EQ(session.SetSlotColorMode(3, 1), err::kBadDevice);
  EXPECT_EQ(session.SetSlotColorMode(-1, 1), err::kBadDevice);
}

}  // namespace
}  // namespace mvcam
