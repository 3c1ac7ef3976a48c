// URL splitting and the percent codings of URL parts.
#include "url_parser.h"

#include <w32/unicode.h>

#include "internet_error.h"

#include <cwctype>

namespace w32::net {
namespace {

// Only a is lowercased, so b must already be in lower case: "HTTP" matches L"http".
bool IEquals(std::wstring_view a, const wchar_t* b) {
  size_t n = std::wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != static_cast<wint_t>(b[i])) return false;
  return true;
}

// Gives -1 for a non-digit, which DecodePercent tests for before it combines two values.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The leading character must be a letter; digits, '+', '-' and '.' count from the second one on.
bool IsSchemeChar(wchar_t c, bool first) {
  if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) return true;
  if (first) return false;
  return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
}

}  // namespace

DWORD ParseUrl(std::wstring_view url, ParsedUrl* out) {
  *out = ParsedUrl{};
  out->text = url;
  size_t colon = url.find(L':');
  if (colon == std::wstring_view::npos || colon == 0) return kErrInvalidUrl;
  for (size_t i = 0; i < colon; ++i)
    if (!IsSchemeChar(url[i], i == 0)) return kErrInvalidUrl;
  out->scheme = {0, colon};
  std::wstring_view scheme = url.substr(0, colon);
  if (IEquals(scheme, L"http")) {
    out->secure = false;
    out->port = 80;
  } else if (IEquals(scheme, L"https")) {
    out->secure = true;
    out->port = 443;
  } else {
    return kErrUnrecognizedScheme;
  }
  if (url.substr(colon + 1, 2) != L"//") return kErrInvalidUrl;
  size_t authority = colon + 3;
  size_t end = url.find_first_of(L"/?#", authority);
  if (end == std::wstring_view::npos) end = url.size();

  // user:password@ (the last '@' of the authority ends it)
  size_t hostStart = authority;
  size_t at = url.substr(authority, end - authority).rfind(L'@');
  if (at != std::wstring_view::npos) {
    at += authority;
    size_t pw = url.substr(authority, at - authority).find(L':');
    if (pw != std::wstring_view::npos) {
      out->user = {authority, pw};
      out->password = {authority + pw + 1, at - authority - pw - 1};
    } else {
      out->user = {authority, at - authority};
      out->password = {at, 0};
    }
    hostStart = at + 1;
  } else {
    // An empty span still needs a position inside the URL, because FillComponent may hand out a
    // pointer to it.
    out->user = {authority, 0};
    out->password = {authority, 0};
  }

  // host, or [IPv6 literal], then :port
  size_t hostEnd;
  size_t portStart = std::wstring_view::npos;
  if (hostStart < end && url[hostStart] == L'[') {
    // Colons inside the brackets belong to the address, so a port is looked for only after the
    // ']'. One found beyond end lies in the path or later and closes nothing.
    size_t close = url.find(L']', hostStart);
    if (close == std::wstring_view::npos || close > end) return kErrInvalidUrl;
    hostEnd = close + 1;
    if (hostEnd < end) {
      if (url[hostEnd] != L':') return kErrInvalidUrl;
      portStart = hostEnd + 1;
    }
  } else {
    size_t c = url.substr(hostStart, end - hostStart).find(L':');
    hostEnd = c == std::wstring_view::npos ? end : hostStart + c;
    if (c != std::wstring_view::npos) portStart = hostEnd + 1;
  }
  if (hostEnd == hostStart) return kErrInvalidUrl;
  out->host = {hostStart, hostEnd - hostStart};
  // A bare "host:" has portStart equal to end and keeps the scheme's default port.
  if (portStart != std::wstring_view::npos && portStart < end) {
    unsigned long port = 0;
    for (size_t i = portStart; i < end; ++i) {
      if (url[i] < L'0' || url[i] > L'9') return kErrInvalidUrl;
      port = port * 10 + static_cast<unsigned long>(url[i] - L'0');
      // Testing after each digit keeps port from overflowing, however many digits follow.
      if (port > 65535) return kErrInvalidUrl;
    }
    out->port = static_cast<WORD>(port);
  }

  // Starting at end means that a '?' right after the host gives an empty path.
  size_t extraStart = url.find_first_of(L"?#", end);
  if (extraStart == std::wstring_view::npos) extraStart = url.size();
  out->path = {end, extraStart - end};
  out->extra = {extraStart, url.size() - extraStart};
  return 0;
}

std::wstring DecodePercent(std::wstring_view text) {
  if (text.find(L'%') == std::wstring_view::npos) return std::wstring(text);
  // Escapes stand for bytes; runs of them are UTF-8 text.
  std::string bytes;
  std::wstring out;
  // A character may span several escapes, so bytes are gathered and converted together: %C3%A9
  // becomes one character. The run must be flushed before a literal character is added, or the
  // order would change.
  auto flush = [&] {
    if (!bytes.empty()) out += Utf8ToWide(bytes);
    bytes.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    int hi, lo;
    if (text[i] == L'%' && i + 2 < text.size() && (hi = HexValue(text[i + 1])) >= 0 &&
        (lo = HexValue(text[i + 2])) >= 0) {
      bytes += static_cast<char>(hi * 16 + lo);
      i += 2;
      continue;
    }
    // A '%' without two hex digits after it lands here and is kept as it stands.
    flush();
    out += text[i];
  }
  flush();
  return out;
}

std::wstring EscapeUnsafe(std::wstring_view text) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  for (wchar_t c : text) {
    // '%' itself is not in the set, so escapes already in the text pass through unchanged. A space
    // becomes %20.
    bool unsafe = c <= 0x20 || c >= 0x7F || std::wcschr(L"\"<>\\^`{|}", c) != nullptr;
    if (!unsafe) {
      out += c;
      continue;
    }
    std::string utf8 = WideToUtf8(std::wstring_view(&c, 1));
    for (unsigned char b : utf8) {
      out += L'%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace w32::net
