// The text helpers the HTTP engines use from CStringAndFilePro: wide text
// into a code page, and cutting a text at a delimiter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mvcam::http {

// `text` in `codePage` (-1 and 0: the ANSI code page). Characters the code
// page cannot hold become '?', so a part header or field never comes out
// empty or cut.
std::string ToCodePage(std::wstring_view text, int codePage);

// The pieces of `text` between occurrences of `delimiter`; none for an
// empty text.
std::vector<std::wstring> SplitText(const std::wstring& text, const std::wstring& delimiter);

}  // namespace mvcam::http
