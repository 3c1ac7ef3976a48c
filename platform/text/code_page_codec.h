// Whole-buffer conversion between one code page and wide text, the core
// under MultiByteToWideChar and WideCharToMultiByte.
#pragma once

#include <w32/types.h>

#include <string>
#include <string_view>

namespace w32 {

struct DecodeResult {
  bool supported = true;  // false: the code page is unknown here
  bool invalid = false;   // some input was malformed (became U+FFFD)
};

struct EncodeResult {
  bool supported = true;
  bool invalid = false;      // some input was no Unicode scalar value
  bool usedDefault = false;  // some character became the default character
};

// `codePage` is already resolved (ResolveCodePage).
DecodeResult DecodeCodePage(UINT codePage, std::string_view in, std::wstring& out);
// `defaultChar` replaces characters the page lacks (empty: '?').
EncodeResult EncodeCodePage(UINT codePage, std::wstring_view in, std::string_view defaultChar,
                            std::string& out);
bool CodePageSupported(UINT codePage);

}  // namespace w32
