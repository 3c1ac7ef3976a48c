// FFmpeg results as HRESULTs and log text.
#pragma once

#include <w32/hresult.h>

#include <string>

namespace w32 {
namespace capture {

// An errno-based AVERROR becomes the Windows error of that errno; any
// other failure is E_FAIL.
HRESULT HresultFromAverror(int error);
std::string AverrorText(int error);

}  // namespace capture
}  // namespace w32
