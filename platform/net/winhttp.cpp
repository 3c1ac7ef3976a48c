// WinHTTP-shaped exports over the shared request objects.
#include <w32/error.h>
#include <w32/winhttp.h>

#include "internet_calls.h"
#include "internet_objects.h"
#include "url_parser.h"

using w32::net::Api;
using w32::net::ConnectObject;
using w32::net::FailBool;
using w32::net::FailHandle;
using w32::net::InternetObject;
using w32::net::RequestObject;
using w32::net::Result;
using w32::net::SessionObject;
using w32::net::Succeed;

namespace {

// Handed to the shared calls that open, look up or close a handle, to mark the caller as WinHTTP.
constexpr Api kApi = Api::WinHttp;

// Callers return FALSE on a null result without setting an error, so the application sees the last
// error that the lookup left. The shared_ptr keeps the request alive for the whole call, even if
// another thread closes the handle meanwhile.
std::shared_ptr<RequestObject> Request(HINTERNET h) {
  return w32::net::LookupAs<RequestObject>(h, kApi, InternetObject::Kind::Request);
}

}  // namespace

extern "C" {

HINTERNET WinHttpOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxyName, LPCWSTR proxyBypass,
                      DWORD flags) {
  // Refused before a session exists, so a caller that counts on completion callbacks learns it
  // here and does not get a blocking session.
  if (flags & WINHTTP_FLAG_ASYNC) return FailHandle(ERROR_NOT_SUPPORTED);
  using Mode = w32::net::ProxySettings::Mode;
  Mode mode;
  // Default and automatic proxy access both end up as Mode::Environment; an unknown type is an
  // error, not a fallback.
  switch (accessType) {
    case WINHTTP_ACCESS_TYPE_DEFAULT_PROXY:
    case WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY: mode = Mode::Environment; break;
    case WINHTTP_ACCESS_TYPE_NO_PROXY: mode = Mode::None; break;
    case WINHTTP_ACCESS_TYPE_NAMED_PROXY: mode = Mode::Named; break;
    default: return FailHandle(ERROR_INVALID_PARAMETER);
  }
  // A fresh TimeoutSet is passed, so the defaults that InternetSetOptionW keeps for WinINet
  // sessions have no effect here.
  return w32::net::OpenSessionHandle(kApi, mode, proxyName, proxyBypass, agent,
                                     w32::net::TimeoutSet());
}

HINTERNET WinHttpConnect(HINTERNET sessionHandle, LPCWSTR serverName, INTERNET_PORT port,
                         DWORD reserved) {
  auto session = w32::net::LookupAs<SessionObject>(sessionHandle, kApi, InternetObject::Kind::Session);
  if (!session) return nullptr;
  if (!serverName || reserved != 0) return FailHandle(ERROR_INVALID_PARAMETER);
  std::shared_ptr<ConnectObject> connect;
  if (DWORD err = w32::net::NewConnection(session, serverName, port, &connect))
    return FailHandle(err);
  // The handle is published last, after NewConnection has succeeded, so a failure leaves no handle
  // to close.
  return w32::net::PublishInternetHandle(connect);
}

HINTERNET WinHttpOpenRequest(HINTERNET connectHandle, LPCWSTR verb, LPCWSTR objectName,
                             LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes,
                             DWORD flags) {
  // The connect handle is not looked up here; it goes to OpenRequestHandle as it came. Only the
  // secure and escape-percent bits of flags are read, and other bits are ignored without an error.
  // Fields not set here, such as followRedirects, keep their RequestParams defaults.
  w32::net::RequestParams params;
  params.verb = verb;
  params.objectName = objectName;
  params.version = version;
  params.referrer = referrer;
  params.acceptTypes = acceptTypes;
  params.secure = (flags & WINHTTP_FLAG_SECURE) != 0;
  params.escapePercent = (flags & WINHTTP_FLAG_ESCAPE_PERCENT) != 0;
  return w32::net::OpenRequestHandle(connectHandle, kApi, params);
}

BOOL WinHttpSetTimeouts(HINTERNET handle, int resolveTimeout, int connectTimeout, int sendTimeout,
                        int receiveTimeout) {
  // The four values are checked before one is stored, so a refused call changes no timeout. -1 is
  // the lowest value accepted.
  if (resolveTimeout < -1 || connectTimeout < -1 || sendTimeout < -1 || receiveTimeout < -1)
    return FailBool(ERROR_INVALID_PARAMETER);
  // Timeouts can be set on a session or a request. A connect handle fails both lookups, and the
  // error of the second one is what the caller sees.
  std::shared_ptr<InternetObject> obj =
      w32::net::LookupInternetHandle(handle, kApi, InternetObject::Kind::Session);
  if (!obj) {
    obj = w32::net::LookupInternetHandle(handle, kApi, InternetObject::Kind::Request);
    if (!obj) return FALSE;
  }
  obj->timeouts.resolve = w32::net::TimeoutValue(resolveTimeout);
  obj->timeouts.connect = w32::net::TimeoutValue(connectTimeout);
  obj->timeouts.send = w32::net::TimeoutValue(sendTimeout);
  obj->timeouts.receive = w32::net::TimeoutValue(receiveTimeout);
  // Must come after the four stores, so that the exchange is given the complete new set.
  w32::net::ApplyTimeoutsToExchange(*obj);
  return Succeed();
}

BOOL WinHttpAddRequestHeaders(HINTERNET requestHandle, LPCWSTR headers, DWORD length,
                              DWORD modifiers) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  return w32::net::AddRequestHeaders(*request, headers, length, modifiers);
}

BOOL WinHttpSendRequest(HINTERNET requestHandle, LPCWSTR headers, DWORD headersLength,
                        LPVOID optional, DWORD optionalLength, DWORD totalLength, DWORD_PTR) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!optional && optionalLength) return FailBool(ERROR_INVALID_PARAMETER);
  if (DWORD err = w32::net::AddSendHeaders(*request, headers, headersLength)) return FailBool(err);
  // The total counts the optional bytes too, so it is raised to at least their number: 10 optional
  // bytes with a total of 0 give 10.
  if (totalLength < optionalLength) totalLength = optionalLength;
  // Returns without waiting for the response. With a total of 100 and 20 optional bytes, the other
  // 80 come through WinHttpWriteData before WinHttpReceiveResponse is called.
  return Result(request->Begin(totalLength > 0, totalLength, optional, optionalLength));
}

BOOL WinHttpWriteData(HINTERNET requestHandle, LPCVOID buffer, DWORD bytesToWrite,
                      LPDWORD bytesWritten) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  return w32::net::WriteRequestBody(*request, buffer, bytesToWrite, bytesWritten);
}

BOOL WinHttpReceiveResponse(HINTERNET requestHandle, LPVOID reserved) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (reserved) return FailBool(ERROR_INVALID_PARAMETER);
  // The exchange exists only once the request has been begun; before that there is nothing to wait
  // on.
  if (!request->exchange) return FailBool(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  return Result(request->exchange->WaitForResponse());
}

BOOL WinHttpQueryHeaders(HINTERNET requestHandle, DWORD infoLevel, LPCWSTR name, LPVOID buffer,
                         LPDWORD bufferLength, LPDWORD index) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!bufferLength) return FailBool(ERROR_INVALID_PARAMETER);
  // A null name becomes an empty view, because building a wstring_view from a null pointer is
  // undefined.
  return w32::net::QueryHeaders(*request, infoLevel,
                                name ? std::wstring_view(name) : std::wstring_view(), buffer,
                                bufferLength, index);
}

BOOL WinHttpQueryDataAvailable(HINTERNET requestHandle, LPDWORD bytesAvailable) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  return w32::net::QueryResponseAvailable(*request, bytesAvailable);
}

BOOL WinHttpReadData(HINTERNET requestHandle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  // The false here is the one argument that differs in kind from InternetReadFile, which passes
  // true to the same reader.
  return w32::net::ReadResponseBody(*request, buffer, bytesToRead, false, bytesRead);
}

BOOL WinHttpCloseHandle(HINTERNET handle) {
  if (!w32::net::CloseInternetHandle(handle, kApi)) return FALSE;
  return Succeed();
}

// Needs no checks of its own: CrackInto refuses a null url, null components or a wrong
// dwStructSize, and takes a urlLength of 0 to mean a null-terminated string.
BOOL WinHttpCrackUrl(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTS components) {
  return Result(w32::net::CrackInto(url, urlLength, flags, components, INTERNET_SCHEME_HTTP,
                                    INTERNET_SCHEME_HTTPS));
}

}  // extern "C"
