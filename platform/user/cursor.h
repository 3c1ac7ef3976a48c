// The standard cursors and icons, and the cursor in use.
#pragma once

#include <w32/user.h>

namespace w32 {
namespace user {

// The resource id (32512 for the arrow ...) of a standard cursor handle,
// 0 for any other value.
UINT StandardCursorId(HCURSOR cursor);

}  // namespace user
}  // namespace w32
