// The texts of a barcode result as the barcode export hands them out.
#pragma once

#include <string>

namespace mvcam {

// The wide text of a symbol's bytes: read as UTF-8 when they are UTF-8,
// else as GBK (QR codes often carry GBK text without saying so). False
// when the bytes cannot be read either way.
bool SymbolTextToWide(const std::string& bytes, std::wstring* text);

// Copies `text` into `out` of `capacity` characters, cut to capacity - 1
// characters, always with a terminator.
void CopyBounded(const std::wstring& text, wchar_t* out, size_t capacity);

}  // namespace mvcam
