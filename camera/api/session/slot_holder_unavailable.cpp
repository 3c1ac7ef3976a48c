// Device holders of a build without the frame sources and the preview
// display: no holder can be made, so every start ends with "the camera did
// not start" (201). Replaced by the adapter over the device holder when
// those join the library.
#include "api/session/slot_holder.h"

namespace mvcam {

std::unique_ptr<SlotHolder> CreateSlotHolder(int) { return nullptr; }

}  // namespace mvcam
