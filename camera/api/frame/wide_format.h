// printf-style formatting of wide text (wide strings are %ls).
#pragma once

#include <cstdarg>
#include <string>

namespace mvcam {

std::wstring FormatWide(const wchar_t* format, ...);
std::wstring FormatWideV(const wchar_t* format, va_list args);

}  // namespace mvcam
