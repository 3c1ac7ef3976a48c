// The device holder's factory makes source kind 2 through this hook.
#include "capture/streamer/pqn_streamer_data.h"

#include <memory>

namespace mvcam {

std::unique_ptr<CVideoBaseClass> NewStreamerFrameSource() { return std::make_unique<CPQNStreamerData>(); }

}  // namespace mvcam
