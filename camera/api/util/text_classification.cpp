// CStringAndFilePro: what kind of text a string holds.
#include "StringAndFilePro.h"

#include <w32/text.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Callers rule out null first. The empty text passes, which is why is_str_utf8 and IsGBK test for
// it separately.
bool AllBelow0x80(const char* text) {
  for (const char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

// The sequence rule: a lead byte says how many continuation bytes follow
// (the old five- and six-byte forms included); nothing may be cut off.
bool HasUtf8Structure(const unsigned char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    size_t follow;
    if (b < 0x80) follow = 0;
    else if (b < 0xC0) return false;
    else if (b < 0xE0) follow = 1;
    else if (b < 0xF0) follow = 2;
    else if (b < 0xF8) follow = 3;
    else if (b < 0xFE) follow = 4;
    else return false;
    for (size_t k = 1; k <= follow; ++k) {
      // In "ab\xC3" the lead byte at i = 2 wants one more byte, but 2 + 1 reaches n = 3, so the
      // text is rejected.
      if (i + k >= n) return false;
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return true;
}

// GBK pairs: a lead byte 0x81-0xFE takes a trail byte 0x40-0xFE other than
// 0x7F. A byte 0xFF has no place in GBK, so it ends the check with false.
bool HasGbkStructure(const unsigned char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    // Bytes up to and including 0x80 stand alone; the lead range begins at 0x81.
    if (b <= 0x80) {
      ++i;
      continue;
    }
    if (b == 0xFF) return false;
    // A lead byte at the very end has no trail byte to pair with.
    if (i + 1 >= n) return false;
    unsigned char t = s[i + 1];
    if (t < 0x40 || t > 0xFE || t == 0x7F) return false;
    i += 2;
  }
  return true;
}

template <class Ch>
bool IsNumberText(const Ch* text) {
  if (!text) return false;
  const Ch* p = text;
  // A sign is stepped over only when something follows it. A lone "-" stays under p and fails the
  // digit test.
  if ((*p == '+' || *p == '-') && p[1]) ++p;
  for (; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  // A lone sign is no number; the empty text is.
  return !(text[0] == '+' || text[0] == '-') || text[1];
}

template <class Ch>
bool IsLettersText(const Ch* text, const Ch* allowed) {
  if (!text) return false;
  for (const Ch* p = text; *p; ++p) {
    Ch c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) continue;
    bool found = false;
    // A null list of extra characters is treated like an empty one.
    for (const Ch* a = allowed; a && *a; ++a) {
      if (*a == c) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

bool CStringAndFilePro::is_str_utf8(const char* text) {
  if (!text || !*text) return false;
  if (AllBelow0x80(text)) return true;
  // The length -1 makes the count include the NUL, so wide and again end up terminated for the
  // calls below.
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::vector<char> again(static_cast<size_t>(bytes));
  // Fails when the re-encoded text has two replacement characters in a row, which is what a run of
  // undecodable bytes can turn into.
  if (ConvertWChar2Char(wide.data(), again.data(), bytes, CP_UTF8) != 0) return false;
  // The original bytes must be tested too. A single bad byte decodes to one U+FFFD, which
  // re-encodes to well-formed UTF-8, so testing only the second copy would let it through.
  return HasUtf8Structure(reinterpret_cast<const unsigned char*>(text), std::strlen(text)) &&
         HasUtf8Structure(reinterpret_cast<const unsigned char*>(again.data()), std::strlen(again.data()));
}

bool CStringAndFilePro::IsGBK(const char* text) {
  if (!text || !*text) return false;
  if (AllBelow0x80(text)) return true;
  // UTF-8 has to be excluded first because its bytes can also form GBK pairs: E4 B8 AD E6 96 87
  // splits into E4B8, ADE6 and 9687, each within the pair ranges.
  if (is_str_utf8(text)) return false;
  unsigned int acp = GetACP();
  int n = MultiByteToWideChar(acp, 0, text, -1, nullptr, 0);
  if (n <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(n));
  MultiByteToWideChar(acp, 0, text, -1, wide.data(), n);
  // The count leaves out the NUL. An odd count, as for one Chinese character, is judged on the
  // original bytes; an even count, as for two, goes on to a round trip through the ANSI page and
  // is judged on the re-encoded bytes.
  if (std::wcslen(wide.data()) % 2 == 1)
    return HasGbkStructure(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
  int bytes = WideCharToMultiByte(acp, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::vector<char> again(static_cast<size_t>(bytes));
  if (ConvertWChar2Char(wide.data(), again.data(), bytes, acp) != 0) return false;
  return HasGbkStructure(reinterpret_cast<const unsigned char*>(again.data()), std::strlen(again.data()));
}

// Unlike the two checks above, this accepts the empty text.
bool CStringAndFilePro::IsASCII(const char* text) { return text && AllBelow0x80(text); }

bool CStringAndFilePro::IsNumber(const wchar_t* text) { return IsNumberText(text); }
bool CStringAndFilePro::IsNumber(const char* text) { return IsNumberText(text); }

bool CStringAndFilePro::IsLetters(const wchar_t* text, const wchar_t* allowed) {
  return IsLettersText(text, allowed);
}
bool CStringAndFilePro::IsLetters(const char* text, const char* allowed) { return IsLettersText(text, allowed); }
