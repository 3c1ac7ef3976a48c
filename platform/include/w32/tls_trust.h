// The TLS trust rule of every libcurl handle of the kit: peer and host-name
// verification stay on; when W32_CA_FILE names a file, that CA bundle is the
// one trusted (tests point it at their own CA), else the system's store.
#pragma once

#include <w32/types.h>

namespace w32 {

// `curlEasy` is a CURL* handle. Returns the first failing CURLcode, or 0.
W32API int ApplyTlsTrust(void* curlEasy);

}  // namespace w32
