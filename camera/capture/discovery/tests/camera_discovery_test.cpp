// Which camera each slot finds among the cameras present, and its model
// type.
#include "capture/discovery/camera_discovery.h"

#include "scripted_camera_queries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mvcam::DeviceLists;
using mvcam::scripted::MakeCamera;

// The start values -7 and "x" differ from every result expected below, so a field that a finder
// leaves unwritten fails its comparison.
struct Found {
  int32_t model = -7;
  wchar_t vid[mvcam::kDeviceIdChars] = L"x";
  wchar_t pid[mvcam::kDeviceIdChars] = L"x";
  wchar_t name[mvcam::kDeviceNameChars] = L"x";
  std::wstring Ids() const { return std::wstring(vid) + L":" + pid; }
};

// Checks the return code for every caller: it is 0 also when no camera is found, so a test must
// look at the model and the ids. The lists belong to the caller, which lets several searches share
// one device list.
Found FindDocument(DeviceLists& lists) {
  Found f;
  EXPECT_EQ(mvcam::FindDocumentCamera(lists, f.model, f.vid, f.pid, f.name), 0);
  return f;
}

TEST(CameraDiscovery, DocumentSlotTakesTheFirstTablePairAndProbesIt) {
  // Each known camera gets its own Sharpness class, so the model shows which one was probed:
  // 28/100 gives 7, while 4/6 of the B1F4 camera would give 4.
  mvcam::scripted::SetCameras({MakeCamera(L"3C4D", L"B1F4", 4, 6), MakeCamera(L"046D", L"0825", 4, 6),
                               MakeCamera(L"3C4D", L"A1F4", 28, 100)});
  DeviceLists lists;
  Found f = FindDocument(lists);
  EXPECT_EQ(f.Ids(), L"3C4D:A1F4");  // entry 3 comes before entry 5
  EXPECT_EQ(f.model, 7);
  EXPECT_STREQ(f.name, L"");
  // One open means that only the chosen camera was probed, not each camera present.
  EXPECT_EQ(mvcam::scripted::QueryCounts().opens, 1);
}

// Default and maximum count together: 4/6 is model 4 and 4/15 is model 10, but 4/8 fits no class.
// For 50/100 the Gain range decides, 6 without it and 12 with it.
TEST(CameraDiscovery, DocumentModelTypeByClass) {
  const struct {
    long sharpnessDefault, sharpnessMaximum;
    bool gainReadable;
    int model;
  } cases[] = {{40, 100, true, 0}, {3, 10, true, 1}, {4, 6, true, 4},     {10, 20, true, 5}, {50, 100, false, 6},
               {28, 100, true, 7}, {28, 6, true, 8}, {7, 10, true, 9},     {4, 15, true, 10}, {5, 10, true, 11},
               {50, 100, true, 12}, {98, 100, true, 12}, {97, 100, true, -1}, {4, 8, true, -1}};
  for (auto& c : cases) {
    auto camera = MakeCamera(L"3C4D", L"A640", c.sharpnessDefault, c.sharpnessMaximum);
    camera.gainReadable = c.gainReadable;
    mvcam::scripted::SetCameras({camera});
    DeviceLists lists;
    Found f = FindDocument(lists);
    EXPECT_EQ(f.model, c.model) << c.sharpnessDefault << "/" << c.sharpnessMaximum;
    // An unknown class leaves the slot empty although the ids matched.
    EXPECT_EQ(f.Ids(), L"3C4D:A640");
  }
}

// The ids come back as two empty texts, which Ids() joins to ":". With no pair chosen there is
// nothing to probe, hence no open.
TEST(CameraDiscovery, NoKnownDocumentCameraAndNoStreamerLibrary) {
  mvcam::scripted::SetCameras({MakeCamera(L"1E4E", L"0109", 4, 6)});
  DeviceLists lists;
  Found f = FindDocument(lists);
  EXPECT_EQ(f.model, -1);
  EXPECT_EQ(f.Ids(), L":");
  EXPECT_STREQ(f.name, L"");
  EXPECT_EQ(mvcam::scripted::QueryCounts().opens, 0);
}

TEST(CameraDiscovery, DeviceListIsFilledOnceAndRetriedWhileEmpty) {
  mvcam::scripted::SetCameras({});
  DeviceLists lists;
  FindDocument(lists);
  Found portrait;
  mvcam::FindPortraitCamera(lists, portrait.vid, portrait.pid, portrait.model);
  // The first search left the list empty, so the second one enumerates again, which makes 2.
  EXPECT_EQ(mvcam::scripted::QueryCounts().enumerations, 2);

  mvcam::scripted::SetCameras({MakeCamera(L"3C4D", L"1A2B", 3, 10)});
  EXPECT_EQ(FindDocument(lists).model, 1);
  // A camera plugged in now is not seen by this session.
  mvcam::scripted::SetCameras({MakeCamera(L"3C4D", L"1A2B", 3, 10), MakeCamera(L"1E4E", L"0109", 4, 6)});
  // SetCameras has just reset the counters, so the 0 enumerations below cover this call alone: it
  // works from the list that the document search filled.
  mvcam::FindPortraitCamera(lists, portrait.vid, portrait.pid, portrait.model);
  EXPECT_EQ(portrait.model, -1);
  EXPECT_EQ(mvcam::scripted::QueryCounts().enumerations, 0);
}

// Both slots search the same four cameras. Portrait takes 1E4E:012C although 1E4E:F0C8 is listed
// before it, and its range 28/6 is model 1 here, where the document classes give 8.
TEST(CameraDiscovery, PortraitAndThirdSlotsUseTheirOwnTablesAndProbes) {
  mvcam::scripted::SetCameras({MakeCamera(L"1E4E", L"F0C8", 97, 100), MakeCamera(L"1E4E", L"012C", 28, 6),
                               MakeCamera(L"1E4F", L"F0C8", 97, 100), MakeCamera(L"3C4D", L"1A2B", 3, 10)});
  DeviceLists lists;
  Found portrait, third;
  EXPECT_EQ(mvcam::FindPortraitCamera(lists, portrait.vid, portrait.pid, portrait.model), 0);
  EXPECT_EQ(portrait.Ids(), L"1E4E:012C");
  EXPECT_EQ(portrait.model, 1);
  EXPECT_EQ(mvcam::FindThirdCamera(lists, third.vid, third.pid, third.model), 0);
  EXPECT_EQ(third.Ids(), L"1E4F:F0C8");
  EXPECT_EQ(third.model, -1);  // default 97 is a portrait class only
}

TEST(CameraDiscovery, NoPairMeansNoModelAndNoOpen) {
  mvcam::scripted::SetCameras({MakeCamera(L"3C4D", L"1A2B", 3, 10)});
  DeviceLists lists;
  Found third;
  mvcam::FindThirdCamera(lists, third.vid, third.pid, third.model);
  EXPECT_EQ(third.model, -1);
  EXPECT_EQ(third.Ids(), L":");
  EXPECT_EQ(mvcam::scripted::QueryCounts().opens, 0);
  // An empty id must be turned away before any query is made. The scripted lookup counts calls
  // with empty ids too, so a probe that went ahead would show up as one open.
  EXPECT_EQ(mvcam::ProbePortraitModelType(L"", L"0109"), -1);
  EXPECT_EQ(mvcam::scripted::QueryCounts().opens, 0);
}

TEST(CameraDiscovery, ResolutionListReadsTheChosenPixelFormat) {
  auto camera = MakeCamera(L"3C4D", L"A640", 4, 6, {{640, 480}});
  // Only the MJPG list has 3742x2806, which is also a built-in size. It merges with the built-in
  // entry, so both formats give 4 entries: 1 + 3 for YUY2 and 2 + 3 - 1 for MJPG.
  camera.mjpgSizes = {{640, 480}, {3742, 2806}};
  mvcam::scripted::SetCameras({camera});
  DeviceLists lists;
  mvcam::BuildResolutionList(lists, L"3C4D", L"A640", 4, false);
  EXPECT_EQ(lists.Resolutions(0)->size(), 4u);  // 640x480 and three built-in sizes
  mvcam::BuildResolutionList(lists, L"3C4D", L"A640", 4, true);
  EXPECT_EQ(lists.Resolutions(0)->size(), 4u);
  EXPECT_EQ(lists.Resolutions(0)->at(2).flag, 0);  // 3742x2806 reported and built in
  // The portrait list is kept apart at index 1. It holds 2 entries, as many as the MJPG sizes
  // reported, so the document camera's built-in sizes are not added.
  mvcam::BuildPortraitResolutionList(lists, L"3C4D", L"A640", 4, true);
  EXPECT_EQ(lists.Resolutions(1)->size(), 2u);
}

}  // namespace
