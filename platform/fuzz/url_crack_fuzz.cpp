// URL cracking as WinHttpCrackUrl and InternetCrackUrl do it: buffers of
// the caller's of every size, pointers into the URL, decoding and escaping.
#include "net/url_parser.h"

#include <w32/winhttp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void Crack(const std::wstring& url, DWORD flags, DWORD room) {
  std::vector<wchar_t> scheme(room + 1), host(room + 1), user(room + 1), password(room + 1), path(room + 1),
      extra(room + 1);
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  c.lpszScheme = scheme.data();
  c.dwSchemeLength = room;
  c.lpszHostName = host.data();
  c.dwHostNameLength = room;
  c.lpszUserName = user.data();
  c.dwUserNameLength = room;
  c.lpszPassword = password.data();
  c.dwPasswordLength = room;
  c.lpszUrlPath = path.data();
  c.dwUrlPathLength = room;
  c.lpszExtraInfo = extra.data();
  c.dwExtraInfoLength = room;
  w32::net::CrackInto(url.c_str(), 0, flags, &c, 1, 2);

  URL_COMPONENTS pointers{};
  pointers.dwStructSize = sizeof pointers;
  pointers.dwSchemeLength = pointers.dwHostNameLength = pointers.dwUrlPathLength = pointers.dwExtraInfoLength =
      pointers.dwUserNameLength = pointers.dwPasswordLength = 1;
  if (w32::net::CrackInto(url.c_str(), static_cast<DWORD>(url.size()), 0, &pointers, 1, 2) == 0) {
    const wchar_t* begin = url.c_str();
    const wchar_t* end = begin + url.size();
    auto inside = [&](const wchar_t* p, DWORD n) {
      if (p && (p < begin || p + n > end)) __builtin_trap();
    };
    inside(pointers.lpszScheme, pointers.dwSchemeLength);
    inside(pointers.lpszHostName, pointers.dwHostNameLength);
    inside(pointers.lpszUrlPath, pointers.dwUrlPathLength);
    inside(pointers.lpszExtraInfo, pointers.dwExtraInfoLength);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  // The first byte chooses the flags and the room; the rest is the URL,
  // each byte one character (so every control and Latin-1 character comes).
  const uint8_t choice = data[0];
  std::wstring url;
  for (size_t i = 1; i < size; ++i) url.push_back(static_cast<wchar_t>(data[i]));
  const DWORD flags = (choice & 1 ? w32::net::kCrackDecode : 0) | (choice & 2 ? w32::net::kCrackEscape : 0);
  const DWORD room = (choice >> 2) * 4;
  Crack(url, flags, room);
  w32::net::ParsedUrl parsed;
  w32::net::ParseUrl(url, &parsed);
  w32::net::DecodePercent(url);
  w32::net::EscapeUnsafe(url);
  return 0;
}
