// Internet handle table and request set-up shared by both APIs.
#include "internet_objects.h"

#include <w32/error.h>
#include <w32/handle.h>
#include <w32/unicode.h>

#include "url_parser.h"

#include <climits>
#include <cwctype>

namespace w32::net {
namespace {

// Keeps the table that maps handles to internet objects and turns a request's settings into a
// running exchange. Both APIs share the table, so closing and looking up compare the object's api
// before they accept a handle. The host, target and version helpers check or convert caller values
// while a connection or request is being made; RequestObject::Begin later joins the stored results
// with the session's agent and proxy and starts the transfer.
HandleTable<InternetObject>& Table() {
  // Apart from kernel handles, as on Windows; lives to process exit.
  static auto* table = new HandleTable<InternetObject>(0x10000);
  return *table;
}

std::string HostForUrl(const std::string& host) {
  if (host.find(':') != std::string::npos) return "[" + host + "]";
  return host;
}

}  // namespace

// A connect time-out of 0 means no limit, even when resolve is set. With resolve 5000 and connect
// 60000, connectMs is 65000. The dataSend and dataReceive values aren't passed on.
Timeouts TimeoutSet::ForExchange() const {
  Timeouts t;
  // The resolve and connect limits follow one another.
  t.connectMs = connect > 0 ? (resolve > 0 ? resolve + connect : connect) : 0;
  t.sendMs = send;
  t.receiveMs = receive;
  t.totalMs = total;
  return t;
}

int TimeoutValue(long long value) {
  // -1, 0 and 0xFFFFFFFF (-1 as a DWORD) all mean no limit. A DWORD such as 3000000000 doesn't fit
  // an int and becomes INT_MAX.
  if (value <= 0 || value == 0xFFFFFFFFLL) return 0;
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

HINTERNET InsertInternetHandle(std::shared_ptr<InternetObject> object) {
  return reinterpret_cast<HINTERNET>(Table().Insert(std::move(object)));
}

bool CloseInternetHandle(HINTERNET handle, Api api) {
  auto obj = Table().Lookup(reinterpret_cast<uintptr_t>(handle));
  if (!obj || obj->api() != api) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  Table().Remove(reinterpret_cast<uintptr_t>(handle));
  return true;
}

std::shared_ptr<InternetObject> LookupInternetHandle(HINTERNET handle, Api api,
                                                     InternetObject::Kind kind) {
  auto obj = Table().Lookup(reinterpret_cast<uintptr_t>(handle));
  if (!obj || obj->api() != api) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Tested after the api, so a handle of the other API is reported as invalid, not as the wrong
  // kind. LookupAs relies on this test for its static cast.
  if (obj->kind() != kind) {
    SetLastError(kErrIncorrectHandleType);
    return nullptr;
  }
  return obj;
}

bool IsValidHostName(std::string_view host) {
  if (host.empty()) return false;
  // A colon selects the IPv6 rules, so "example.com:80" is refused at the 'x'.
  if (host.find(':') != std::string_view::npos) {
    std::string_view h = host;
    if (h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h.empty()) return false;
    for (char c : h)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return true;
  }
  for (char c : host) {
    auto u = static_cast<unsigned char>(c);
    // Begin puts the host into the URL unescaped, so characters that would end it there, such as
    // '/' or '@', are refused.
    if (u >= 0x80 || std::isalnum(u) || c == '-' || c == '.' || c == '_') continue;
    return false;
  }
  return true;
}

std::string RequestTarget(std::wstring_view objectName, bool escapePercent) {
  std::wstring name(objectName);
  // "index.html" becomes "/index.html" and an empty name "/"; a lone "*" is kept.
  if (name.empty() || (name[0] != L'/' && name != L"*")) name.insert(name.begin(), L'/');
  std::wstring escaped = EscapeUnsafe(name);
  if (escapePercent) {
    std::wstring out;
    for (wchar_t c : escaped) {
      if (c == L'%') out += L"%25";
      else out += c;
    }
    escaped = std::move(out);
  }
  return WideToUtf8(escaped);
}

bool ParseHttpVersion(const wchar_t* version, bool* http10) {
  *http10 = false;
  if (!version || !*version) return true;
  std::wstring v(version);
  for (auto& c : v) c = static_cast<wchar_t>(std::towupper(c));
  if (v == L"HTTP/1.1") return true;
  if (v == L"HTTP/1.0") {
    *http10 = true;
    return true;
  }
  return false;
}

DWORD RequestObject::Begin(bool hasBody, uint64_t totalLength, const void* first, size_t firstSize) {
  const SessionObject& s = *connect->session;
  ExchangeRequest r;
  r.api = api();
  r.method = verb;
  r.http10 = http10;
  r.secure = secure;
  r.hasBody = hasBody;
  r.totalLength = totalLength;
  r.followRedirects = followRedirects;
  r.user = connect->user;
  r.password = connect->password;
  r.proxy = s.proxy;
  const WORD port = connect->port ? connect->port : (secure ? 443 : 80);
  r.url = std::string(secure ? "https://" : "http://") + HostForUrl(connect->host) + ":" +
          std::to_string(port) + target;

  for (const auto& e : headers.entries()) {
    if (HeaderNameEquals(e.first, "Content-Length")) continue;  // the announced length rules
    r.headerLines.push_back(e.first + ": " + e.second);
  }
  if (!s.agent.empty() && !headers.Has("User-Agent")) r.headerLines.push_back("User-Agent: " + s.agent);
  // libcurl puts the Host line first, right after the request line.
  if (!headers.Has("Host")) {
    std::string host = HostForUrl(connect->host);
    if (port != (secure ? 443 : 80)) host += ":" + std::to_string(port);
    r.headerLines.push_back("Host: " + host);
  }
  // Content-Length comes from libcurl, last, and only on requests that
  // carry the body (not on the GET that a 303 turns a POST into).

  exchange = std::make_unique<HttpExchange>(std::move(r), timeouts.ForExchange());
  return exchange->Start(first, firstSize);
}

}  // namespace w32::net
