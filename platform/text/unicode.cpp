// UTF-8, UTF-16 and UTF-32 (wchar_t) conversions with replacement of
// malformed input by U+FFFD.
#include <w32/unicode.h>

namespace w32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes one code point at s[i], advancing i; malformed or overlong
// sequences and encoded surrogates yield U+FFFD and consume one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  // The unsigned cast matters: where plain char is signed, a lead byte such as 0xE2 would be
  // negative and the mask tests below would work on a sign-extended value.
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int n;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    n = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= n; ++k) {
    // On failure i moves by one byte, not past the bytes already read, so they are tried again as
    // lead bytes. E2 82 41 gives U+FFFD for E2, U+FFFD for the stray 82, then "A".
    if (i + k >= s.size()) {
      ++i;
      return kReplacement;
    }
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by the number of continuation bytes, the smallest value that needs that length. C0 80
  // has n = 1 and decodes to 0, below 0x80, so it is rejected as overlong. Entry 0 is a filler,
  // since n is at least 1 here.
  static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || IsSurrogate(cp)) {
    ++i;
    return kReplacement;
  }
  i += n + 1;
  return cp;
}

void EncodeUtf8(char32_t cp, std::string& out) {
  // Done before the length is chosen, so bad input is written as the three bytes EF BF BD.
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void EncodeUtf16(char32_t cp, std::u16string& out) {
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600: the top ten bits 0x3D give D83D and the low ten 0x200 give DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Takes one unit first and a second one if the two form a pair. A lone high surrogate therefore
// leaves the next unit to be decoded by itself.
char32_t DecodeUtf16(std::u16string_view s, size_t& i) {
  char16_t u = s[i++];
  if (u >= 0xD800 && u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    // The inverse of EncodeUtf16: D83D DE00 is 0x10000 + 0xF400 + 0x200 = U+1F600.
    char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i] - 0xDC00);
    ++i;
    return cp;
  }
  return IsSurrogate(u) ? kReplacement : u;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring out;
  // An upper bound, because each decoded code point uses up at least one byte.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out += static_cast<wchar_t>(DecodeUtf8(utf8, i));
  return out;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  // Each wchar_t is taken as a whole code point, so a surrogate pair held in a wide string becomes
  // two U+FFFD, not one character.
  for (wchar_t c : wide) EncodeUtf8(static_cast<char32_t>(c), out);
  return out;
}

std::u16string WideToUtf16(std::wstring_view wide) {
  std::u16string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) EncodeUtf16(static_cast<char32_t>(c), out);
  return out;
}

std::wstring Utf16ToWide(std::u16string_view utf16) {
  std::wstring out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) out += static_cast<wchar_t>(DecodeUtf16(utf16, i));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: sequences of one to three bytes become one unit, and four bytes become
  // two.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) EncodeUtf16(DecodeUtf8(utf8, i), out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) EncodeUtf8(DecodeUtf16(utf16, i), out);
  return out;
}

bool IsValidUtf8(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    size_t start = i;
    if (DecodeUtf8(utf8, i) == kReplacement) {
      // A real U+FFFD is three bytes long; a replacement for bad input
      // consumes one.
      if (i - start != 3) return false;
    }
  }
  return true;
}

// U+FFFD itself passes, as it is an ordinary code point. A negative wchar_t turns into a huge
// unsigned value and fails the upper limit.
bool IsValidWide(std::wstring_view wide) {
  for (wchar_t c : wide) {
    auto cp = static_cast<char32_t>(c);
    if (cp > 0x10FFFF || IsSurrogate(cp)) return false;
  }
  return true;
}

}  // namespace w32
