#include "api/session/resolution_walk.h"

namespace mvcam {

namespace {

FrameSize SizeOf(const ResolutionEntry& e) { return {e.width, e.height}; }

struct Walk {
  bool chosen = false;
  size_t best = 0;   // index of the entry kept so far
  size_t ended = 0;  // index of the entry that ended the choice
};

// Pixel counts are compared in 64 bits: a caller's width x height may not
// fit 32.
Walk Choose(const ResolutionList& list, int32_t width, int32_t height) {
  const int64_t target = static_cast<int64_t>(width) * height;
  Walk walk;
  int64_t previous = list[0].pixelCount;
  for (size_t k = 0; k < list.size(); ++k) {
    int64_t mid = (previous + list[k].pixelCount) / 2;
    if (target < mid) {
      walk.best = k;
      previous = list[k].pixelCount;
      continue;
    }
    walk.chosen = true;
    walk.ended = k;
    return walk;
  }
  return walk;  // nothing chosen: best is the last entry
}

}  // namespace

ResolutionChoice WalkDocumentResolutions(const ResolutionList* list, int32_t width, int32_t height) {
  ResolutionChoice choice;
  if (!list || list->empty()) return choice;
  choice.listed = true;
  Walk walk = Choose(*list, width, height);
  choice.stored = SizeOf((*list)[walk.best]);
  choice.source = choice.stored;
  if (!walk.chosen || (*list)[walk.ended].flag == 1) return choice;
  // Read on: each entry read becomes the source, up to the first one the
  // camera reports.
  for (size_t k = walk.ended + 1; k < list->size(); ++k) {
    choice.source = SizeOf((*list)[k]);
    if ((*list)[k].flag == 1) break;
  }
  return choice;
}

ResolutionChoice WalkCameraResolutions(const ResolutionList* list, int32_t width, int32_t height) {
  ResolutionChoice choice;
  if (!list || list->empty()) return choice;
  choice.listed = true;
  choice.stored = SizeOf((*list)[Choose(*list, width, height).best]);
  choice.source = choice.stored;
  return choice;
}

}  // namespace mvcam
