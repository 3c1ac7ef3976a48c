// The printf engine behind CCA_String::Format. It walks the format itself
// and hands the C library one conversion at a time, so that
//   - the output is measured exactly (no estimate to overflow),
//   - Windows size prefixes (I64, I32, I, w, F, N) are understood,
//   - wide arguments, which are UTF-16 here, are converted before the C
//     library sees them (its %ls expects wchar_t),
//   - numbers are written in the "C" locale.
#pragma once

#include <cstdarg>
#include <string>

// Appends the formatted text to out.
void CA_FormatAppend(std::string* out, const char* format, va_list args);
