// The device holder's factory makes source kind 1 through this hook.
#include "capture/tcp/tcp_remote_data.h"

#include <memory>

namespace mvcam {

std::unique_ptr<CVideoBaseClass> NewTcpFrameSource() { return std::make_unique<CTcpRemoteData>(); }

}  // namespace mvcam
