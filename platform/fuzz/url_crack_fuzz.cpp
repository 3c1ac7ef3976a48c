// URL cracking as WinHttpCrackUrl and InternetCrackUrl do it: buffers of
// the caller's of every size, pointers into the URL, decoding and escaping.
#include "net/url_parser.h"

#include <w32/winhttp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The six text fields of a URL_COMPONENTS.
struct Field {
  LPWSTR* text;
  DWORD* length;
};

std::vector<Field> Fields(URL_COMPONENTS& c) {
  return {{&c.lpszScheme, &c.dwSchemeLength},     {&c.lpszHostName, &c.dwHostNameLength},
          {&c.lpszUserName, &c.dwUserNameLength}, {&c.lpszPassword, &c.dwPasswordLength},
          {&c.lpszUrlPath, &c.dwUrlPathLength},   {&c.lpszExtraInfo, &c.dwExtraInfoLength}};
}

void Crack(const std::wstring& url, DWORD flags, DWORD room) {
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  std::vector<std::vector<wchar_t>> buffers;
  for (const Field& f : Fields(c)) {
    buffers.emplace_back(room + 1);
    *f.text = buffers.back().data();
    *f.length = room;
  }
  w32::net::CrackInto(url.c_str(), 0, flags, &c, 1, 2);

  // Null texts with lengths: pointers into the URL, which must lie inside it.
  URL_COMPONENTS pointers{};
  pointers.dwStructSize = sizeof pointers;
  for (const Field& f : Fields(pointers)) *f.length = 1;
  if (w32::net::CrackInto(url.c_str(), static_cast<DWORD>(url.size()), 0, &pointers, 1, 2) == 0) {
    const wchar_t* begin = url.c_str();
    const wchar_t* end = begin + url.size();
    for (const Field& f : Fields(pointers))
      if (*f.text && (*f.text < begin || *f.text + *f.length > end)) __builtin_trap();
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
