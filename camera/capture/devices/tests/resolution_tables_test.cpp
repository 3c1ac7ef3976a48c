// Resolution lists, their order and the default sizes, case by case.
#include "capture/devices/resolution_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using mvcam::DeviceLists;
using mvcam::ResolutionList;

struct Size {
  int32_t w, h;
};
struct Entry {
  int32_t w, h;
  int flag;
};

// Besides converting, it checks on each entry that the stored pixel count equals width times
// height, so every test that reads a list through here covers that rule too.
std::vector<Entry> Entries(const ResolutionList& list) {
  std::vector<Entry> out;
  for (auto& e : list) {
    EXPECT_EQ(e.pixelCount, e.width * e.height);
    out.push_back({e.width, e.height, e.flag});
  }
  return out;
}

// Flattens the entries, in order, to one string such as "1280x720(1) 640x480(1) ", so one
// comparison covers sizes, flags, order and length, and a failure prints both lists in readable
// form.
std::string Text(const std::vector<Entry>& entries) {
  std::string s;
  for (auto& e : entries) s += std::to_string(e.w) + "x" + std::to_string(e.h) + "(" + std::to_string(e.flag) + ") ";
  return s;
}

// Runs the real slot build with a callback that adds the given sizes in place of reading a camera.
// The reported sizes go in through AddReportedResolution in the order given, so a test controls
// both their order and their duplicates.
void Build(DeviceLists& lists, int slot, const wchar_t* vid, const wchar_t* pid, int model,
           const std::vector<Size>& reported) {
  mvcam::BuildSlotResolutionList(lists, slot, vid, pid, model, [&](ResolutionList& list) {
    for (auto& s : reported) mvcam::AddReportedResolution(list, s.w, s.h);
  });
}

// One build: the inputs, the sizes the camera reports in its own order, and the finished list in
// the order expected. In the expected entries flag 1 marks a size known only from the camera and
// flag 0 one that is built in for these ids and model, even if the camera reported it too.
struct BuildCase {
  const char* what;
  int slot;
  int model;
  const wchar_t* vid;
  const wchar_t* pid;
  std::vector<Size> reported;
  std::vector<Entry> expected;
};

TEST(ResolutionList, BuiltFromReportedAndBuiltInSizes) {
  // In the first row the camera reports 640x480 and 3742x2806. The second is also a built-in size,
  // so it stays a single entry and its flag turns from 1 to 0; 4608x3456 and 4000x3000 are added
  // with flag 0, and sorting puts 640x480 last. The rows for models 301 and 101 expect no sorting:
  // there a built-in size stays behind the reported ones even when it is larger.
  const BuildCase cases[] = {
      {"model 4 A640 joins its built-in sizes, largest first", 0, 4, L"3C4D", L"A640",
       {{640, 480}, {3742, 2806}},
       {{4608, 3456, 0}, {4000, 3000, 0}, {3742, 2806, 0}, {640, 480, 1}}},
      {"a camera that reports nothing gets no built-in size", 0, 4, L"3C4D", L"A640", {}, {}},
      {"a size reported twice is kept once", 0, 7, L"3C4D", L"1A2B",
       {{640, 480}, {1280, 720}, {640, 480}},
       {{1280, 720, 1}, {640, 480, 1}}},
      {"model 301 keeps the reported order", 0, 301, L"3C4D", L"53E8",
       {{640, 480}, {1600, 1200}, {800, 600}},
       {{640, 480, 1}, {1600, 1200, 1}, {800, 600, 1}}},
      {"model 0 to 3 on 53E8", 0, 2, L"3C4D", L"53E8",
       {{3264, 2448}, {1920, 1080}},
       {{3742, 2806, 0}, {3264, 2448, 0}, {1920, 1080, 1}}},
      {"model 4 with the other id of A3E8", 0, 4, L"05DA", L"F052", {{640, 480}}, {{3742, 2806, 0}, {640, 480, 1}}},
      {"model 4 with ids the table lacks", 0, 4, L"3C4D", L"A0C8", {{640, 480}}, {{640, 480, 1}}},
      {"model 5 B640", 0, 5, L"3C4D", L"B640", {{640, 480}}, {{4608, 3456, 0}, {640, 480, 1}}},
      {"model 6 B640 has its own row", 0, 6, L"3C4D", L"B640",
       {{640, 480}},
       {{4608, 3456, 0}, {4160, 3120, 0}, {3742, 2806, 0}, {640, 480, 1}}},
      {"model 10 C708", 0, 10, L"3C4D", L"C708",
       {{1920, 1080}, {4608, 3456}},
       {{4904, 3678, 0}, {4608, 3456, 0}, {1920, 1080, 1}}},
      {"model 11 D514", 0, 11, L"3C4D", L"D514", {{640, 480}}, {{4160, 3120, 0}, {640, 480, 1}}},
      {"model 12 adds nothing", 0, 12, L"3C4D", L"E0C8", {{1920, 1080}}, {{1920, 1080, 1}}},
      {"portrait 01F4", 1, 2, L"1E4E", L"01F4",
       {{640, 480}},
       {{2592, 1944, 0}, {2048, 1536, 0}, {640, 480, 1}}},
      {"portrait 012C", 1, 0, L"1E4E", L"012C", {{1280, 720}}, {{2048, 1536, 0}, {1280, 720, 1}}},
      {"third 0320 with model 101 is not sorted", 2, 101, L"1E4E", L"0320",
       {{640, 480}},
       {{640, 480, 1}, {3264, 2448, 0}}},
      {"third camera with other ids", 2, 4, L"1E4F", L"E0C8", {{640, 480}, {1280, 720}}, {{1280, 720, 1}, {640, 480, 1}}},
  };
  // Each case gets its own DeviceLists, so a list left by an earlier case cannot satisfy the
  // checks below.
  for (const BuildCase& c : cases) {
    DeviceLists lists;
    Build(lists, c.slot, c.vid, c.pid, c.model, c.reported);
    // This must be an ASSERT: the next line dereferences the pointer, so the test has to stop here
    // when no list was built.
    ASSERT_NE(lists.Resolutions(c.slot), nullptr) << c.what;
    EXPECT_EQ(Text(Entries(*lists.Resolutions(c.slot))), Text(c.expected)) << c.what;
    // A build may create only its own slot's list; the other two must still be null.
    for (int other = 0; other < mvcam::kSlotCount; ++other) {
      if (other != c.slot) {
        EXPECT_EQ(lists.Resolutions(other), nullptr) << c.what;
      }
    }
  }
}

// The second build for a slot replaces the first one's result: 640x480 came only from the first
// camera report and must be gone, while the three built-in sizes appear once each and not twice.
TEST(ResolutionList, RebuildStartsAfresh) {
  DeviceLists lists;
  Build(lists, 0, L"3C4D", L"A640", 4, {{640, 480}});
  Build(lists, 0, L"3C4D", L"A640", 4, {{1280, 720}});
  EXPECT_EQ(Text(Entries(*lists.Resolutions(0))),
            Text({{4608, 3456, 0}, {4000, 3000, 0}, {3742, 2806, 0}, {1280, 720, 1}}));
}

// The same built-in call has three outcomes. On an empty list it does nothing, which is why a
// silent camera ends up with no sizes; on a size already present it only changes the flag from 1
// to 0; on a new size it appends an entry with flag 0.
TEST(ResolutionList, BuiltInSizeMarksAReportedOneInsteadOfAddingIt) {
  ResolutionList list;
  mvcam::AddBuiltInResolution(list, 640, 480);
  EXPECT_TRUE(list.empty());
  mvcam::AddReportedResolution(list, 640, 480);
  mvcam::AddBuiltInResolution(list, 640, 480);
  mvcam::AddBuiltInResolution(list, 800, 600);
  EXPECT_EQ(Text(Entries(list)), Text({{640, 480, 0}, {800, 600, 0}}));
}

// A refused index still writes the outputs here, unlike the slot getters tested further down. The
// outputs start at 9 so that a value left unwritten would show, and index 3 is the first one past
// a list of three.
TEST(ResolutionList, EntryPastTheEndReadsAsZeroWithFlagOne) {
  ResolutionList list;
  for (Size s : {Size{640, 480}, Size{800, 600}, Size{1280, 720}}) mvcam::AddReportedResolution(list, s.w, s.h);
  for (int index : {5, 3, -1}) {
    int32_t w = 9, h = 9, count = 9;
    uint8_t flag = 9;
    EXPECT_FALSE(mvcam::GetResolutionEntry(list, index, w, h, count, flag)) << index;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(flag, 1);
  }
  int32_t w, h, count;
  uint8_t flag;
  // Adding alone does not sort, so index 1 is the second size added, 800x600, with 480000 pixels.
  EXPECT_TRUE(mvcam::GetResolutionEntry(list, 1, w, h, count, flag));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(count, 480000);
  EXPECT_EQ(flag, 1);
}

// The slot getters refuse a missing list, a negative index and an index past the end, and must
// then leave the caller's values as they were. The 7s are there to reveal any write.
TEST(ResolutionList, SlotEntryGettersLeaveOutputsAloneWhenRefused) {
  DeviceLists lists;
  using Getter = bool (*)(const DeviceLists&, int, uint8_t&, int32_t&, int32_t&, int32_t&);
  // The position in this array is the slot number, so the order must stay document, portrait,
  // third.
  const Getter getters[] = {mvcam::GetResolutionListEntry, mvcam::GetPortraitResolutionListEntry,
                            mvcam::GetThirdResolutionListEntry};
  for (int slot = 0; slot < 3; ++slot) {
    uint8_t flag = 7;
    int32_t w = 7, h = 7, count = 7;
    // The lists of lower slots already exist when slots 1 and 2 get here, so this also shows that
    // a getter does not fall back to another slot's list.
    EXPECT_FALSE(getters[slot](lists, 0, flag, w, h, count)) << "no list, slot " << slot;
    // With these ids no built-in size joins, so the list holds exactly two entries, index 2 is the
    // first invalid one, and index 1 is 320x240 with 76800 pixels.
    Build(lists, slot, L"0000", L"0000", 0, {{640, 480}, {320, 240}});
    EXPECT_FALSE(getters[slot](lists, -1, flag, w, h, count));
    EXPECT_FALSE(getters[slot](lists, 2, flag, w, h, count));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(flag, 7);
    EXPECT_TRUE(getters[slot](lists, 1, flag, w, h, count));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(count, 76800);
    EXPECT_EQ(flag, 1);
  }
}

// Free has to drop the video device list as well as the resolution lists; both are filled first so
// that the null checks mean something.
TEST(ResolutionList, FreeDropsEveryList) {
  DeviceLists lists;
  Build(lists, 0, L"3C4D", L"A640", 4, {{640, 480}});
  lists.EnsureVideoDevices().push_back(mvcam::MakeVideoDeviceEntry(L"3C4D", L"A640"));
  lists.Free();
  EXPECT_EQ(lists.Resolutions(0), nullptr);
  EXPECT_EQ(lists.VideoDevices(), nullptr);
}

// One lookup of default size and resolution. The single dpi value is expected in both the x and
// the y output.
struct DefaultCase {
  int model;
  const wchar_t* vid;
  const wchar_t* pid;
  int32_t w, h, dpi;  // -7: unchanged
};

TEST(CameraDefaults, DocumentCameraByModelAndIds) {
  const DefaultCase cases[] = {
      {0, L"3C4D", L"53E8", 3742, 2806, 310}, {3, L"3C4D", L"53E8", 3742, 2806, 310},
      {1, L"3C4D", L"1A2B", 2592, 1944, 215}, {4, L"3C4D", L"A3E8", 3742, 2806, 310},
      {4, L"05DA", L"F052", 3742, 2806, 310}, {4, L"3C4D", L"A4B0", 4000, 3000, 332},
      {4, L"3C4D", L"A514", 4160, 3120, 348}, {4, L"3C4D", L"A640", 4608, 3456, 382},
      {4, L"3C4D", L"B1F4", 3264, 2448, 270}, {5, L"3C4D", L"B640", 4608, 3456, 382},
      {5, L"3C4D", L"B708", 4904, 3678, 407}, {5, L"3C4D", L"B514", 4160, 3120, 345},
      {6, L"3C4D", L"B3E8", 3742, 2806, 310}, {6, L"3C4D", L"B640", -7, -7, -7},
      {7, L"3C4D", L"A0C8", -7, -7, -7},      {8, L"3C4D", L"A0C8", 1600, 1200, 130},
      {8, L"3C4D", L"A3E8", -7, -7, -7},      {9, L"3C4D", L"1A2B", 2592, 1944, 215},
      {9, L"3C4D", L"1B2C", 2592, 1944, 215}, {9, L"3C4D", L"2B1A", -7, -7, -7},
      {10, L"3C4D", L"C514", 4208, 3120, 345}, {10, L"3C4D", L"C640", 4608, 3456, 382},
      {10, L"3C4D", L"C708", 4904, 3678, 407}, {11, L"3C4D", L"D44C", 3840, 2880, 320},
      {11, L"3C4D", L"D514", 4160, 3120, 345}, {12, L"3C4D", L"E0C8", 1920, 1080, 130},
      {12, L"3C4D", L"F0C8", -7, -7, -7},     {100, L"", L"", -7, -7, -7},
      {-1, L"", L"", -7, -7, -7},
  };
  // No list is ever built in this object, so the sizes expected here must come from the model and
  // the ids alone.
  DeviceLists lists;
  for (const DefaultCase& c : cases) {
    // The outputs are preset to -7, so a row expecting -7 proves that a model and id pair without
    // a default writes nothing, as with model 6 and B640.
    int32_t w = -7, h = -7, x = -7, y = -7;
    mvcam::GetDocumentCameraDefaults(lists, c.model, c.vid, c.pid, w, h, x, y);
    EXPECT_EQ(w, c.w) << c.model << " " << c.pid;
    EXPECT_EQ(h, c.h) << c.model << " " << c.pid;
    EXPECT_EQ(x, c.dpi) << c.model << " " << c.pid;
    EXPECT_EQ(y, c.dpi) << c.model << " " << c.pid;
  }
}

// For these models the size comes from the slot 0 list and the dpi outputs are never written.
// Without a list the size becomes 0 by 0 rather than staying unchanged.
TEST(CameraDefaults, DirectPathModelsTakeEntryZeroOfTheDocumentList) {
  DeviceLists lists;
  for (int model : {301, 302, 303}) {
    int32_t w = -7, h = -7, x = -7, y = -7;
    mvcam::GetDocumentCameraDefaults(lists, model, L"3C4D", L"53E8", w, h, x, y);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(x, -7);
  }
  // Model 301 keeps the reported order, so entry zero is 800x600 although 1600x1200 is larger. The
  // lookup then passes 302, which shows that any of these models reads whatever list slot 0 holds.
  Build(lists, 0, L"3C4D", L"53E8", 301, {{800, 600}, {1600, 1200}});
  int32_t w = -7, h = -7, x = -7, y = -7;
  mvcam::GetDocumentCameraDefaults(lists, 302, L"3C4D", L"53E8", w, h, x, y);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(y, -7);
}

// Models 0 to 4 have fixed sizes. Model 100 takes entry zero of the portrait list, here the
// built-in 2592x1944 sorted ahead of 640x480, and 101 takes entry zero of the third list. An
// unknown model gives -1 for both values.
TEST(CameraDefaults, PortraitAndThirdCamerasByModel) {
  DeviceLists lists;
  Build(lists, 1, L"1E4E", L"01F4", 2, {{640, 480}});
  Build(lists, 2, L"1E4E", L"0109", 2, {{1280, 720}});
  const struct {
    int model;
    int32_t w, h;
  } cases[] = {{0, 1280, 720}, {4, 1280, 720}, {1, 640, 480}, {2, 640, 480}, {3, 1280, 480},
               {100, 2592, 1944}, {101, 1280, 720}, {5, -1, -1}, {-1, -1, -1}};
  for (auto& c : cases) {
    int32_t w = 9, h = 9;
    mvcam::GetCameraDefaults(c.model, w, h, lists);
    EXPECT_EQ(w, c.w) << c.model;
    EXPECT_EQ(h, c.h) << c.model;
  }
  // A model that reads a list answers 0 by 0 when the list is missing, which keeps that case
  // distinct from the -1 of an unknown model.
  DeviceLists empty;
  int32_t w = 9, h = 9;
  mvcam::GetCameraDefaults(100, w, h, empty);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

}  // namespace
