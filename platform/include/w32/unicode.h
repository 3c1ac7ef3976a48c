// Lossless conversions between the three Unicode forms the layer meets:
// UTF-8 (8-bit paths, host APIs), wchar_t (32-bit on Linux, the wide text of
// library code) and UTF-16 (records, files and wire formats that fix 16-bit
// units). Invalid input becomes U+FFFD, as the Windows converters do.
#pragma once

#include <w32/types.h>

#include <string>
#include <string_view>

namespace w32 {

W32API std::wstring Utf8ToWide(std::string_view utf8);
W32API std::string WideToUtf8(std::wstring_view wide);
W32API std::u16string WideToUtf16(std::wstring_view wide);
W32API std::wstring Utf16ToWide(std::u16string_view utf16);
W32API std::u16string Utf8ToUtf16(std::string_view utf8);
W32API std::string Utf16ToUtf8(std::u16string_view utf16);

// True when every byte belongs to a well-formed, shortest-form UTF-8
// sequence of a scalar value (no surrogates, nothing above U+10FFFF).
W32API bool IsValidUtf8(std::string_view utf8);
// True when every character is a Unicode scalar value.
W32API bool IsValidWide(std::wstring_view wide);

}  // namespace w32
