// A URL split by the engine's own crack call, escapes decoded.
#pragma once

#include <cstdint>
#include <string>

namespace mvcam::http {

struct UrlParts {
  std::wstring scheme;  // as written
  std::wstring host;
  uint16_t port = 0;
  std::wstring path;
  std::wstring extra;   // query (and fragment) with its '?'

  // Only the exact lower-case "https" asks for a secure request.
  bool secure() const { return scheme == L"https"; }
};

// Buffer sizes of the split, in characters.
constexpr unsigned kSchemeChars = 64;
constexpr unsigned kPartChars = 1024;

}  // namespace mvcam::http
