// Which known camera a slot takes, and the model classes by Sharpness.
#include "capture/discovery/known_cameras.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mvcam::FirstKnownCamera;
using mvcam::VideoDeviceList;

// Turns a missing match into "none", so that found and not found can be compared as text in one
// case table.
std::wstring Pair(const mvcam::IdPair* p) { return p ? std::wstring(p->vid) + L":" + p->pid : L"none"; }

// The camera listed last wins because its pair stands earlier in the table than 3C4D:B1F4.
TEST(KnownCameras, TableOrderWinsOverEnumerationOrder) {
  VideoDeviceList list = {{L"3C4D", L"B1F4"}, {L"046D", L"0825"}, {L"3C4D", L"1A2B"}};
  EXPECT_EQ(Pair(FirstKnownCamera(&list, 0)), L"3C4D:1A2B");
}

// The comparison is exact: 3c4d:a1f4 finds nothing although the upper-case pair is known, so ids
// must be in upper case before they get here. 3C4D:F0C8 closes the document table and therefore
// loses to 1772:1012, even when listed first.
TEST(KnownCameras, EachSlotTriesItsOwnTable) {
  const struct {
    VideoDeviceList list;
    int slot;
    const wchar_t* expected;
  } cases[] = {
      {{{L"3C4D", L"B1F4"}}, 0, L"3C4D:B1F4"},
      {{{L"3C4E", L"B1F4"}}, 0, L"3C4E:B1F4"},
      {{{L"3C4E", L"B1F4"}, {L"3C4D", L"F0C8"}}, 0, L"3C4E:B1F4"},
      {{{L"3C4D", L"F0C8"}, {L"1772", L"1012"}}, 0, L"1772:1012"},
      {{{L"1E4E", L"0109"}}, 0, L"none"},
      {{{L"1E4E", L"F0C8"}, {L"1E4E", L"012C"}}, 1, L"1E4E:012C"},
      {{{L"3C4D", L"1A2B"}}, 1, L"none"},
      {{{L"1E4F", L"F0C8"}, {L"1E4F", L"E0C8"}}, 2, L"1E4F:E0C8"},
      {{{L"1E4E", L"010A"}, {L"1E4E", L"A0C8"}}, 2, L"1E4E:010A"},
      {{{L"1E4E", L"A0C8"}}, 2, L"none"},
      // A path without the lower-case markers gives unusable texts.
      {{{L"&PID", L"_A1F"}}, 0, L"none"},
      {{{L"3c4d", L"a1f4"}}, 0, L"none"},
      {{}, 0, L"none"},
  };
  for (auto& c : cases) EXPECT_EQ(Pair(FirstKnownCamera(&c.list, c.slot)), c.expected) << c.slot << " " << c.expected;
  // A null list and a slot outside 0 to 2 both give null instead of reading through a bad pointer
  // or index.
  EXPECT_EQ(FirstKnownCamera(nullptr, 0), nullptr);
  EXPECT_EQ(FirstKnownCamera(&cases[0].list, 3), nullptr);
}

// The position in a table is its priority, so a pair inserted in the middle changes which camera
// wins and moves the indexes checked here.
TEST(KnownCameras, TablesHoldTheirPairsInOrder) {
  size_t count = 0;
  const mvcam::IdPair* doc = mvcam::KnownCameraPairs(0, count);
  // This must stop the test on failure, since entries up to index 29 are read next.
  ASSERT_EQ(count, 30u);
  EXPECT_EQ(Pair(&doc[4]), L"3C4D:B1F4");
  EXPECT_EQ(Pair(&doc[19]), L"3C4E:B1F4");
  EXPECT_EQ(Pair(&doc[29]), L"3C4D:F0C8");
  mvcam::KnownCameraPairs(1, count);
  EXPECT_EQ(count, 8u);
  mvcam::KnownCameraPairs(2, count);
  EXPECT_EQ(count, 3u);
}

// The three slots number the same range differently: 28/6 is 8 for document and 1 for the others.
// With default 4 the maximum matters to document alone, so 4/7 is -1 there and 0 elsewhere.
// Default 97 is known to portrait only.
TEST(KnownCameras, ModelTypeBySharpnessRange) {
  const struct {
    long defaultValue, maximum;
    bool gainRead;
    int document, portrait, third;
  } cases[] = {
      {3, 10, true, 1, 2, 2},       {4, 15, true, 10, 0, 0},     {4, 6, true, 4, 0, 0},
      {4, 7, true, -1, 0, 0},       {5, 10, true, 11, -1, -1},   {7, 10, true, 9, -1, -1},
      {10, 20, true, 5, -1, -1},    {28, 100, true, 7, 3, 3},    {28, 6, true, 8, 1, 1},
      {28, 50, true, -1, -1, -1},   {40, 100, true, 0, -1, -1},  {50, 100, false, 6, 4, 4},
      {50, 100, true, 12, 4, 4},    {97, 100, true, -1, 4, -1},  {98, 100, true, 12, 4, 4},
      {6, 10, true, -1, -1, -1},    {-1024, -1024, false, -1, -1, -1},
  };
  for (auto& c : cases) {
    // Only the default and the maximum are set; the other fields keep their initial values, so the
    // expected classes rest on these two and, for document, on the Gain flag.
    mvcam::PropertyRange sharpness;
    sharpness.defaultValue = c.defaultValue;
    sharpness.maximum = c.maximum;
    EXPECT_EQ(mvcam::DocumentModelTypeFor(sharpness, c.gainRead), c.document) << c.defaultValue << "/" << c.maximum;
    EXPECT_EQ(mvcam::PortraitModelTypeFor(sharpness), c.portrait) << c.defaultValue << "/" << c.maximum;
    EXPECT_EQ(mvcam::ThirdModelTypeFor(sharpness), c.third) << c.defaultValue << "/" << c.maximum;
  }
}

}  // namespace
