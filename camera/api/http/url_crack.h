// The engines' URL split through their API's crack call. `Components` is
// the API's URL_COMPONENTS; both APIs fill it the same way.
#pragma once

#include <w32/error.h>

#include "url_parts.h"

#include <vector>

namespace mvcam::http {

// 0, or the crack call's error (`invalidUrl` for no URL at all).
template <class Components, class CrackCall>
int CrackUrlWith(CrackCall crack, DWORD decodeFlag, DWORD invalidUrl, const wchar_t* url,
                 UrlParts* parts) {
  std::vector<wchar_t> scheme(kSchemeChars), host(kPartChars), path(kPartChars), extra(kPartChars);
  Components uc{};
  uc.dwStructSize = sizeof(uc);
  uc.lpszScheme = scheme.data();
  uc.dwSchemeLength = kSchemeChars;
  uc.lpszHostName = host.data();
  uc.dwHostNameLength = kPartChars;
  uc.lpszUrlPath = path.data();
  uc.dwUrlPathLength = kPartChars;
  uc.lpszExtraInfo = extra.data();
  uc.dwExtraInfoLength = kPartChars;
  if (!url || !crack(url, 0, decodeFlag, &uc)) {
    DWORD err = url ? GetLastError() : invalidUrl;
    return static_cast<int>(err);
  }
  parts->scheme = scheme.data();
  parts->host = host.data();
  parts->port = uc.nPort;
  parts->path = path.data();
  parts->extra = extra.data();
  return 0;
}

}  // namespace mvcam::http
