// The size kept and the size asked of the camera, for requested sizes.
#include "api/session/resolution_walk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mvcam::ResolutionList;

// Checks the two resolution walks on small fixed lists, without a camera or session. Each case
// compares the size the slot keeps (stored) with the size asked of the camera (source), both
// turned into text so that a failure shows them readably. The lists differ in which entries carry
// flag 1, which steers the document walk's source but not the other cameras'.
ResolutionList List(std::initializer_list<std::tuple<int32_t, int32_t, int>> entries) {
  ResolutionList list;
  for (auto& [w, h, flag] : entries) list.push_back({w, h, static_cast<uint8_t>(flag), w * h});
  return list;
}

std::string Text(const mvcam::FrameSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Only the smallest entry has flag 1, so most large requests are kept large but asked for as
// 640x480.
const ResolutionList kDocument = List({{4608, 3456, 0}, {4000, 3000, 0}, {3742, 2806, 0}, {640, 480, 1}});
const ResolutionList kReported = List({{4608, 3456, 0}, {1920, 1080, 1}, {1280, 720, 1}});
const ResolutionList kAllReported = List({{1920, 1080, 1}, {1280, 720, 1}});
// With no flag 1 to find, the source has to come from an unflagged entry.
const ResolutionList kNoneReported = List({{4608, 3456, 0}, {4000, 3000, 0}, {3742, 2806, 0}});

// Nearness goes by pixel count: 4400x3300 is 14,520,000 pixels, 1,405,248 below 4608x3456 but
// 2,520,000 above 4000x3000, so the larger entry is kept.
TEST(ResolutionWalk, DocumentCameraKeepsTheNearestAndAsksForAReportedSize) {
  const struct {
    const ResolutionList* list;
    int32_t w, h;
    const char* stored;
    const char* source;
  } cases[] = {
      {&kDocument, 4000, 3000, "4000x3000", "640x480"},
      {&kDocument, 3742, 2806, "3742x2806", "3742x2806"},
      {&kDocument, 5000, 4000, "4608x3456", "640x480"},     // larger than every entry: entry 0
      {&kDocument, 100000, 100000, "4608x3456", "640x480"}, // its pixel count does not fit 32 bits
      {&kDocument, 100, 100, "640x480", "640x480"},         // smaller than every entry: the last
      {&kDocument, 4400, 3300, "4608x3456", "640x480"},
      {&kReported, 1920, 1080, "1920x1080", "1920x1080"},
      {&kReported, 3000, 2000, "1920x1080", "1920x1080"},
      {&kReported, 1600, 1200, "1920x1080", "1920x1080"},
      {&kReported, 1280, 960, "1280x720", "1280x720"},
      {&kAllReported, 4000, 3000, "1920x1080", "1920x1080"},
      {&kNoneReported, 4000, 3000, "4000x3000", "4000x3000"},  // the choice ended at the last entry
      {&kNoneReported, 5000, 4000, "4608x3456", "3742x2806"},  // read on to the end
  };
  for (auto& c : cases) {
    mvcam::ResolutionChoice choice = mvcam::WalkDocumentResolutions(c.list, c.w, c.h);
    EXPECT_TRUE(choice.listed);
    EXPECT_EQ(Text(choice.stored), c.stored) << c.w << "x" << c.h;
    EXPECT_EQ(Text(choice.source), c.source) << c.w << "x" << c.h;
  }
}

// Same list as above, yet 4000x3000 is asked for as it is, although its flag is 0; the document
// walk asks for 640x480 there.
TEST(ResolutionWalk, PortraitAndThirdCamerasAskForTheSizeTheyKeep) {
  for (auto [w, h, stored] : {std::tuple{4000, 3000, "4000x3000"}, {5000, 4000, "4608x3456"}, {100, 100, "640x480"}}) {
    mvcam::ResolutionChoice choice = mvcam::WalkCameraResolutions(&kDocument, w, h);
    EXPECT_EQ(Text(choice.stored), stored);
    EXPECT_EQ(Text(choice.source), stored);
  }
}

TEST(ResolutionWalk, NoEntriesNoChoice) {
  const ResolutionList empty;
  // The cast gives both elements one pointer type, without which the braced list has no deducible
  // type.
  for (const ResolutionList* list : {static_cast<const ResolutionList*>(nullptr), &empty}) {
    for (auto walk : {mvcam::WalkDocumentResolutions, mvcam::WalkCameraResolutions}) {
      mvcam::ResolutionChoice choice = walk(list, 640, 480);
      // SetCameraResolution relies on this flag to leave the slot's size alone when there is
      // nothing to choose from.
      EXPECT_FALSE(choice.listed);
      EXPECT_EQ(Text(choice.stored), "0x0");
      EXPECT_EQ(Text(choice.source), "0x0");
    }
  }
}

}  // namespace
