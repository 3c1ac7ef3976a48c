// What a recording takes its pictures from: the preview display of the
// slot, which composes its newest frame with the sub-image box picture and
// the watermark drawn in. The display implements it; the recorder only
// calls it, from its own threads.
#pragma once

#include <w32/imaging.h>

namespace mvcam {

class IRecordingFrames {
 public:
  virtual ~IRecordingFrames() = default;
  // Only while the display's recording flag is set: empties `image` and
  // fills it with the composed frame (24 bits a pixel), or leaves it empty
  // when there is no frame yet. Otherwise `image` is left untouched.
  virtual void ComposeForRecording(w32::Image* image) = 0;
};

}  // namespace mvcam
