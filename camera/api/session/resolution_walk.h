// How a requested capture size is matched against a slot's resolution list
// (ordered largest first): the walk keeps the entry whose pixel count lies
// nearest above the request, measured against the midpoints between
// neighbours, and then looks further down for a size the camera itself
// reports, which is what the camera is asked for.
#pragma once

#include "capture/devices/device_lists.h"

#include <cstdint>

namespace mvcam {

struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
};

struct ResolutionChoice {
  bool listed = false;  // the list had entries
  FrameSize stored;     // the size the slot keeps: chosen, else the last entry
  FrameSize source;     // the size the camera is asked for
};

// The document camera's walk. Once an entry is chosen, the walk reads on
// until it has read an entry with flag 1, and every entry read after the
// one that ended the choice becomes the source size; so the source is the
// chosen entry when the entry that ended the choice (or entry 0 itself)
// has flag 1, else the first flag-1 entry further down, else the last
// entry. A missing or empty list gives 0 x 0 for both.
ResolutionChoice WalkDocumentResolutions(const ResolutionList* list, int32_t width, int32_t height);

// The portrait and third cameras' walk: the same choice, and the source is
// the stored size. `listed` false (missing or empty list) leaves the slot's
// size as it was.
ResolutionChoice WalkCameraResolutions(const ResolutionList* list, int32_t width, int32_t height);

}  // namespace mvcam
