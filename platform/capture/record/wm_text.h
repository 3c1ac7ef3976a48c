// The text getters of the Windows Media profile objects: the caller asks
// for the length with a null buffer, then reads into its own.
#pragma once

#include <w32/capture/asf_writer.h>

#include <cstring>
#include <string>

namespace w32 {
namespace capture {

// `text` with its terminator into `out` of *length characters; *length is
// set to the characters needed. Length is the count type of the interface
// call (WORD or DWORD).
template <class Length>
HRESULT CopyWmText(const std::wstring& text, WCHAR* out, Length* length) {
  if (!length) return E_POINTER;
  Length needed = static_cast<Length>(text.size() + 1);
  if (!out) {
    *length = needed;
    return S_OK;
  }
  if (*length < needed) {
    *length = needed;
    return ASF_E_BUFFERTOOSMALL;
  }
  std::memcpy(out, text.c_str(), needed * sizeof(WCHAR));
  *length = needed;
  return S_OK;
}

}  // namespace capture
}  // namespace w32
