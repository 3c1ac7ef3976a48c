#include "capture/record/av_error.h"

#include <w32/error.h>

extern "C" {
#include <libavutil/error.h>
}

namespace w32 {
namespace capture {

HRESULT HresultFromAverror(int error) {
  if (error >= 0) return S_OK;
  if (error == AVERROR(ENOMEM)) return E_OUTOFMEMORY;
  // AVERROR(e) is -e for the host's errno values, which stay small.
  if (error > -4096) return HRESULT_FROM_WIN32(Win32ErrorFromErrno(-error));
  return E_FAIL;
}

std::string AverrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

}  // namespace capture
}  // namespace w32
