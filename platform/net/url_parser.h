// The URL splitting behind WinHttpCrackUrl and InternetCrackUrl.
//
//   scheme "://" [user [":" password] "@"] host [":" port] [path] [extra]
//
// The path starts at the first '/', the extra part at the first '?' or '#'
// (it keeps that character). Only http and https are known schemes.
#pragma once

#include <w32/error.h>
#include <w32/types.h>

#include <cstring>
#include <string>
#include <string_view>

namespace w32::net {

struct Span {
  size_t pos = 0;
  size_t len = 0;
};

struct ParsedUrl {
  std::wstring_view text;
  Span scheme, user, password, host, path, extra;
  bool secure = false;  // https
  WORD port = 0;        // explicit or the scheme's default
};

// 0, or ERROR_INVALID_PARAMETER / 12005 / 12006.
DWORD ParseUrl(std::wstring_view url, ParsedUrl* out);

// %XX sequences decoded, the bytes read as UTF-8.
std::wstring DecodePercent(std::wstring_view text);
// Characters that cannot stand in a request line, as %XX of their UTF-8.
std::wstring EscapeUnsafe(std::wstring_view text);

constexpr DWORD kCrackDecode = 0x10000000;
constexpr DWORD kCrackEscape = 0x80000000;

// One component into the caller's URL_COMPONENTS fields: a buffer receives
// a copy, a null pointer with a non-zero length receives a pointer into the
// URL, a zero length means the component is not wanted.
inline DWORD FillComponent(const ParsedUrl& url, Span span, DWORD flags, LPWSTR* text,
                           DWORD* length) {
  if (*text == nullptr) {
    if (*length == 0) return 0;
    // Decoding needs a buffer of the caller's.
    if (flags & (kCrackDecode | kCrackEscape)) return ERROR_INVALID_PARAMETER;
    *text = const_cast<LPWSTR>(url.text.data() + span.pos);
    *length = static_cast<DWORD>(span.len);
    return 0;
  }
  std::wstring value(url.text.substr(span.pos, span.len));
  if (flags & kCrackDecode) value = DecodePercent(value);
  if (flags & kCrackEscape) value = EscapeUnsafe(value);
  if (*length < value.size() + 1) {
    *length = static_cast<DWORD>(value.size() + 1);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(*text, value.c_str(), (value.size() + 1) * sizeof(wchar_t));
  *length = static_cast<DWORD>(value.size());
  return 0;
}

// Fills a URL_COMPONENTS (WinHTTP's and WinINet's have one layout); the
// scheme numbers are the API's own.
template <class Components>
DWORD CrackInto(LPCWSTR url, DWORD urlLength, DWORD flags, Components* c, int httpScheme,
                int httpsScheme) {
  if (!url || !c || c->dwStructSize != sizeof(Components)) return ERROR_INVALID_PARAMETER;
  std::wstring_view text = urlLength ? std::wstring_view(url, urlLength) : std::wstring_view(url);
  ParsedUrl parsed;
  if (DWORD err = ParseUrl(text, &parsed)) return err;
  // Work on a copy so that a failure leaves the caller's record untouched.
  Components out = *c;
  DWORD err = 0;
  if (!err) err = FillComponent(parsed, parsed.scheme, flags, &out.lpszScheme, &out.dwSchemeLength);
  if (!err) err = FillComponent(parsed, parsed.host, flags, &out.lpszHostName, &out.dwHostNameLength);
  if (!err) err = FillComponent(parsed, parsed.user, flags, &out.lpszUserName, &out.dwUserNameLength);
  if (!err) err = FillComponent(parsed, parsed.password, flags, &out.lpszPassword, &out.dwPasswordLength);
  if (!err) err = FillComponent(parsed, parsed.path, flags, &out.lpszUrlPath, &out.dwUrlPathLength);
  if (!err) err = FillComponent(parsed, parsed.extra, flags, &out.lpszExtraInfo, &out.dwExtraInfoLength);
  if (err == ERROR_INSUFFICIENT_BUFFER) {
    // Report the size asked for in the field that was too small.
    c->dwSchemeLength = out.dwSchemeLength;
    c->dwHostNameLength = out.dwHostNameLength;
    c->dwUserNameLength = out.dwUserNameLength;
    c->dwPasswordLength = out.dwPasswordLength;
    c->dwUrlPathLength = out.dwUrlPathLength;
    c->dwExtraInfoLength = out.dwExtraInfoLength;
  }
  if (err) return err;
  out.nScheme = parsed.secure ? httpsScheme : httpScheme;
  out.nPort = parsed.port;
  *c = out;
  return 0;
}

}  // namespace w32::net
