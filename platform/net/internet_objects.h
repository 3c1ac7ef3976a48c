// The objects behind HINTERNET handles: a session (agent, proxy,
// time-outs), a connection (server and port) and a request (verb, target,
// headers and its exchange). Handles come from one table of the layer; a
// child keeps its parent alive, so closing handles in any order is safe.
#pragma once

#include <w32/error.h>
#include <w32/types.h>

#include "header_list.h"
#include "http_exchange.h"
#include "internet_error.h"

#include <memory>
#include <string>

using HINTERNET = void*;  // as <w32/winhttp.h> and <w32/wininet.h> name it

namespace w32::net {

// Both APIs' time-outs in milliseconds, 0 meaning none. WinHTTP uses
// resolve, connect, send, receive; WinINet connect, send, receive and keeps
// the data time-outs, which do not apply to HTTP.
struct TimeoutSet {
  int resolve = 0;
  int connect = 60000;
  int send = 30000;
  int receive = 30000;
  int dataSend = 0;
  int dataReceive = 0;
  int total = 0;  // the whole request (INTERNET_OPTION_W32_TOTAL_TIMEOUT)

  Timeouts ForExchange() const;
};

class InternetObject {
 public:
  enum class Kind { Session, Connect, Request };
  InternetObject(Api api, Kind kind) : api_(api), kind_(kind) {}
  virtual ~InternetObject() = default;
  Api api() const { return api_; }
  Kind kind() const { return kind_; }
  TimeoutSet timeouts;

 private:
  Api api_;
  Kind kind_;
};

class SessionObject : public InternetObject {
 public:
  explicit SessionObject(Api api) : InternetObject(api, Kind::Session) {}
  std::string agent;  // UTF-8
  ProxySettings proxy;
};

class ConnectObject : public InternetObject {
 public:
  ConnectObject(Api api, std::shared_ptr<SessionObject> s)
      : InternetObject(api, Kind::Connect), session(std::move(s)) {}
  std::shared_ptr<SessionObject> session;
  std::string host;  // UTF-8, IPv6 literals without brackets
  WORD port = 0;     // 0: the scheme's default
  std::string user;
  std::string password;
};

class RequestObject : public InternetObject {
 public:
  RequestObject(Api api, std::shared_ptr<ConnectObject> c)
      : InternetObject(api, Kind::Request), connect(std::move(c)) {}
  std::shared_ptr<ConnectObject> connect;
  std::string verb;
  std::string target;  // escaped request target, starting with '/'
  bool http10 = false;
  bool secure = false;
  bool followRedirects = true;
  HeaderList headers;
  std::unique_ptr<HttpExchange> exchange;

  // Starts a new exchange for this request with the body length announced.
  DWORD Begin(bool hasBody, uint64_t totalLength, const void* first, size_t firstSize);
};

// Handle table of the layer's internet objects.
HINTERNET InsertInternetHandle(std::shared_ptr<InternetObject> object);
bool CloseInternetHandle(HINTERNET handle, Api api);
// The object behind `handle` for `api` and of `kind`; null with the last
// error set (6 unknown handle, 12018 wrong kind).
std::shared_ptr<InternetObject> LookupInternetHandle(HINTERNET handle, Api api, InternetObject::Kind kind);

template <class T>
std::shared_ptr<T> LookupAs(HINTERNET handle, Api api, InternetObject::Kind kind) {
  return std::static_pointer_cast<T>(LookupInternetHandle(handle, api, kind));
}

// A server name that can stand in a URL: a DNS name (letters, digits, '-',
// '.', '_', or non-ASCII for IDN) or an IPv6 literal.
bool IsValidHostName(std::string_view host);
// The request target for an object name: '/' first, UTF-8, the characters
// a request line cannot carry escaped.
std::string RequestTarget(std::wstring_view objectName, bool escapePercent);
// "HTTP/1.0", "HTTP/1.1" or null (1.1); false for other versions.
bool ParseHttpVersion(const wchar_t* version, bool* http10);
// Milliseconds from a WinHTTP int or WinINet DWORD time-out; 0 means none.
int TimeoutValue(long long value);

// Sets the last error and gives the result Windows calls give on failure.
inline BOOL FailBool(DWORD error) {
  SetLastError(error);
  return FALSE;
}
inline HINTERNET FailHandle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace w32::net
