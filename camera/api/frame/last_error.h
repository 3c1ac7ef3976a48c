// The library's last error: one code and one text for the whole library,
// outside the session so that they survive M_ReleaseDevice. Empty and 0 at
// load; changed only when an export records a new failure, always under the
// session lock.
#pragma once

#include <cstddef>
#include <string>

namespace mvcam {

// Room for the text, terminator included (MVCAM_LAST_ERROR_CAPACITY of the
// shipped header); a longer text is cut.
constexpr size_t kLastErrorCapacity = 512;

// Records code and the text "<step>(Error<code>)", and logs the new text
// under the name "SetErrorMsg".
void SetErrorMsg(int code, const wchar_t* step);

int LastErrorCode();
std::wstring LastErrorText();
// Writes the text and its terminator: never more than kLastErrorCapacity
// characters.
void CopyLastErrorText(wchar_t* out);

}  // namespace mvcam
