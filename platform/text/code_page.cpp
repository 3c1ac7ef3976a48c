// kernel32 code page exports: MultiByteToWideChar, WideCharToMultiByte,
// GetACP, GetOEMCP, IsValidCodePage.
#include <w32/error.h>
#include <w32/text.h>

#include "text/code_page_codec.h"

#include <climits>
#include <cstring>
#include <cwchar>

namespace w32 {

namespace {
// The page that GetACP and GetOEMCP report and that ResolveCodePage puts in place of the pseudo
// pages.
constexpr UINT kAnsiCodePage = 936;

// Compares half-open byte ranges, so buffers that merely touch do not overlap: 4 bytes at 100 and
// a buffer at 104 fail the second test, as 104 < 104 is false.
bool Overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes) {
  auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
  return pa < pb + bBytes && pb < pa + aBytes;
}

// The default character as the code page knows it: one byte, or a lead and
// a trail byte of a double-byte page.
std::string_view DefaultCharOf(UINT cp, LPCSTR defaultChar) {
  // The empty view makes EncodeCodePage fall back to '?'.
  if (!defaultChar || !*defaultChar) return {};
  auto lead = static_cast<unsigned char>(defaultChar[0]);
  bool dbcs = cp == 936 || cp == 950 || cp == 932 || cp == 949;
  // The check of the second byte keeps a string that ends after its lead byte from passing its
  // terminator on as a trail byte.
  if (dbcs && lead >= 0x81 && lead <= 0xFE && defaultChar[1]) return {defaultChar, 2};
  return {defaultChar, 1};
}

// Copies `n` units when they fit; otherwise what fits, and reports the
// buffer as too small the way Windows does.
template <class Ch>
int Deliver(const Ch* data, size_t n, Ch* dst, int dstSize) {
  // The count is returned as an int, so a larger one could not be reported.
  if (n > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A size query: dst may be null here, nothing is written and the last error stays as it was.
  if (dstSize == 0) return static_cast<int>(n);
  if (n > static_cast<size_t>(dstSize)) {
    // The part that fits is still copied, without a terminator: "abc" with its terminator is 4
    // units, so a buffer of 3 receives a, b, c and the call returns 0.
    std::memcpy(dst, data, static_cast<size_t>(dstSize) * sizeof(Ch));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, data, n * sizeof(Ch));
  return static_cast<int>(n);
}

}  // namespace

// CP_MACCP is not mapped here and goes on to the codec unchanged, like a real page number.
UINT ResolveCodePage(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case 0xFFFFFFFFu: return kAnsiCodePage;
    default: return codePage;
  }
}

// Drops the codec's result flags: malformed input shows only as U+FFFD in the text, and an unknown
// page gives an empty string.
std::wstring MultiByteToWide(std::string_view text, UINT codePage) {
  std::wstring out;
  DecodeCodePage(ResolveCodePage(codePage), text, out);
  return out;
}

std::string WideToMultiByte(std::wstring_view text, UINT codePage, bool* lossy) {
  std::string out;
  EncodeResult r = EncodeCodePage(ResolveCodePage(codePage), text, {}, out);
  // An unknown page counts as lossy too, because its output is empty whatever the text was.
  if (lossy) *lossy = !r.supported || r.usedDefault || r.invalid;
  return out;
}

}  // namespace w32

extern "C" {

UINT GetACP() { return w32::kAnsiCodePage; }
UINT GetOEMCP() { return w32::kAnsiCodePage; }

BOOL IsValidCodePage(UINT codePage) {
  // The pseudo pages (CP_ACP ...) are no code pages of their own.
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP ||
      codePage == CP_THREAD_ACP)
    return FALSE;
  // The page must open in both directions, to and from wide text, to count as valid.
  return w32::CodePageSupported(codePage) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars) {
  // -1 is the one negative length allowed, and a null dst is accepted only with a size of 0.
  if (!src || srcBytes == 0 || srcBytes < -1 || dstChars < 0 || (dstChars > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator becomes part of the input, so it is converted, counted and written like
  // any other character; an explicit length adds none.
  size_t len = srcBytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcBytes);
  // dstChars is scaled to bytes, as Overlaps compares byte ranges. A size query skips the check.
  if (dstChars > 0 && w32::Overlaps(src, len, dst, static_cast<size_t>(dstChars) * sizeof(WCHAR))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = w32::ResolveCodePage(codePage);
  if (cp == CP_UTF8 || cp == CP_UTF7) {
    // The flags are checked before the codec is asked for the page, so a bad flag on an unknown
    // page reports ERROR_INVALID_FLAGS.
    if (flags & ~MB_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else if ((flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) ||
             ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::wstring out;
  w32::DecodeResult r = w32::DecodeCodePage(cp, {src, len}, out);
  if (!r.supported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Without the flag the U+FFFD replacements stand. Failing before Deliver leaves dst untouched.
  if (r.invalid && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return w32::Deliver(out.data(), out.size(), dst, dstChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!src || srcChars == 0 || srcChars < -1 || dstBytes < 0 || (dstBytes > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Counted in wide characters, while the overlap test below needs bytes and multiplies by
  // sizeof(WCHAR).
  size_t len = srcChars == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcChars);
  if (dstBytes > 0 && w32::Overlaps(src, len * sizeof(WCHAR), dst, static_cast<size_t>(dstBytes))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = w32::ResolveCodePage(codePage);
  bool unicodePage = cp == CP_UTF8 || cp == CP_UTF7;
  if (unicodePage) {
    // Every character has a UTF form, so there is no default character.
    if (defaultChar || usedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (flags & ~WC_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else if (flags & ~(WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK |
                       WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::string out;
  w32::EncodeResult r =
      w32::EncodeCodePage(cp, {src, len}, w32::DefaultCharOf(cp, defaultChar), out);
  if (!r.supported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only CP_UTF8 fails here; other non-UTF pages accept the flag, but it changes nothing.
  if (r.invalid && cp == CP_UTF8 && (flags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // Set before Deliver, so a size query or a buffer that is too small still learns of replaced
  // characters; the failures above leave it untouched.
  if (usedDefaultChar) *usedDefaultChar = r.usedDefault ? TRUE : FALSE;
  return w32::Deliver(out.data(), out.size(), dst, dstBytes);
}

}  // extern "C"
