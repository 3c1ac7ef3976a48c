// Conversions between the library's text forms: 8-bit text in the ANSI code
// page (GBK), UTF-8, UTF-16 wide strings, and the legacy character sets of
// fonts. A length of -1 means up to the terminating zero. Every failure
// gives the empty string (or 0): callers treat an empty result as "not
// convertible".
//
// The ANSI direction follows the Windows code-page rules: a character that
// GBK cannot hold becomes '?', an invalid GBK sequence becomes U+FFFD. The
// iconv directions (UTF-8 and the font sets) are strict: any character the
// target cannot represent, any malformed input (a lone surrogate included)
// gives the empty string, never a partial text.
#pragma once

#include <cstdint>
#include <string>

#include "base/cca_string.h"
#include "base/cca_wstring.h"

CCA_WString CA_AnsiToWide(const char* text, int length = -1);
CCA_String CA_WideToAnsi(const char16_t* text, int length = -1);
CCA_WString CA_UTF8ToWide(const char* text, int length = -1);
CCA_String CA_WideToUTF8(const char16_t* text, int length = -1);

// Font character set codes 0..12 (ANSI, Arabic, Greek, Hebrew, Cyrillic,
// Thai, Turkish, GB2312, GBK, Big5, Shift-JIS, Korean, Johab); any other code
// gives the empty string.
CCA_String CA_WideToCharset(int charset, const char16_t* text, int length = -1);
// The character's code in that set, bytes packed first byte lowest (GBK
// D6 D0 gives 0xD0D6); 0 for the character 0 or when not representable.
uint32_t CA_UnicodeToCharCode(int charset, char16_t ch);
// The iconv name used for a font character set code, or null.
const char* CA_CharsetIconvName(int charset);

// The library's edges: wchar_t text (32-bit on Linux) in and out.
CCA_WString CA_WCharToWide(const wchar_t* text, int length = -1);
std::wstring CA_WideToWChar(const char16_t* text, int length = -1);
