// The backend tables, each defined in its own folder.
#pragma once

#include "capture/backend.h"

namespace w32 {
namespace capture {

extern const BackendTable kV4l2Backend;     // v4l2/
extern const BackendTable kVirtualBackend;  // virtual/

}  // namespace capture
}  // namespace w32
