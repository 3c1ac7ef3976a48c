// WinHTTP-shaped exports over the shared request objects.
#include <w32/error.h>
#include <w32/unicode.h>
#include <w32/winhttp.h>

#include "internet_objects.h"
#include "url_parser.h"

#include <cctype>
#include <cwchar>

using w32::net::Api;
using w32::net::ConnectObject;
using w32::net::FailBool;
using w32::net::FailHandle;
using w32::net::InternetObject;
using w32::net::RequestObject;
using w32::net::SessionObject;

namespace {

constexpr Api kApi = Api::WinHttp;

std::shared_ptr<RequestObject> Request(HINTERNET h) {
  return w32::net::LookupAs<RequestObject>(h, kApi, InternetObject::Kind::Request);
}

BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL Result(DWORD error) { return error ? FailBool(error) : Succeed(); }

std::wstring_view TextOf(LPCWSTR text, DWORD length) {
  if (!text) return {};
  return length == static_cast<DWORD>(-1) ? std::wstring_view(text) : std::wstring_view(text, length);
}

}  // namespace

extern "C" {

HINTERNET WinHttpOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxyName, LPCWSTR proxyBypass,
                      DWORD flags) {
  if (flags & WINHTTP_FLAG_ASYNC) return FailHandle(ERROR_NOT_SUPPORTED);
  auto session = std::make_shared<SessionObject>(kApi);
  using Mode = w32::net::ProxySettings::Mode;
  switch (accessType) {
    case WINHTTP_ACCESS_TYPE_DEFAULT_PROXY:
    case WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY: session->proxy.mode = Mode::Environment; break;
    case WINHTTP_ACCESS_TYPE_NO_PROXY: session->proxy.mode = Mode::None; break;
    case WINHTTP_ACCESS_TYPE_NAMED_PROXY:
      if (!proxyName || !*proxyName) return FailHandle(ERROR_INVALID_PARAMETER);
      session->proxy.mode = Mode::Named;
      session->proxy.proxy = w32::WideToUtf8(proxyName);
      if (proxyBypass) session->proxy.bypass = w32::WideToUtf8(proxyBypass);
      break;
    default: return FailHandle(ERROR_INVALID_PARAMETER);
  }
  if (agent) {
    // The agent becomes a header line: no line breaks in it.
    if (std::wcspbrk(agent, L"\r\n")) return FailHandle(ERROR_INVALID_PARAMETER);
    session->agent = w32::WideToUtf8(agent);
  }
  HINTERNET h = w32::net::InsertInternetHandle(session);
  SetLastError(ERROR_SUCCESS);
  return h;
}

HINTERNET WinHttpConnect(HINTERNET sessionHandle, LPCWSTR serverName, INTERNET_PORT port,
                         DWORD reserved) {
  auto session = w32::net::LookupAs<SessionObject>(sessionHandle, kApi, InternetObject::Kind::Session);
  if (!session) return nullptr;
  if (!serverName || reserved != 0) return FailHandle(ERROR_INVALID_PARAMETER);
  std::string host = w32::WideToUtf8(serverName);
  if (!w32::net::IsValidHostName(host)) return FailHandle(ERROR_WINHTTP_INVALID_URL);
  if (host.front() == '[') host = host.substr(1, host.size() - 2);
  auto connect = std::make_shared<ConnectObject>(kApi, session);
  connect->host = host;
  connect->port = port;
  connect->timeouts = session->timeouts;
  HINTERNET h = w32::net::InsertInternetHandle(connect);
  SetLastError(ERROR_SUCCESS);
  return h;
}

HINTERNET WinHttpOpenRequest(HINTERNET connectHandle, LPCWSTR verb, LPCWSTR objectName,
                             LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes,
                             DWORD flags) {
  auto connect = w32::net::LookupAs<ConnectObject>(connectHandle, kApi, InternetObject::Kind::Connect);
  if (!connect) return nullptr;
  auto request = std::make_shared<RequestObject>(kApi, connect);
  request->verb = verb && *verb ? w32::WideToUtf8(verb) : "GET";
  for (char c : request->verb)
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-' && c != '_')
      return FailHandle(ERROR_INVALID_PARAMETER);
  if (!w32::net::ParseHttpVersion(version, &request->http10)) return FailHandle(ERROR_INVALID_PARAMETER);
  request->secure = (flags & WINHTTP_FLAG_SECURE) != 0;
  request->target = w32::net::RequestTarget(objectName ? objectName : L"/",
                                            (flags & WINHTTP_FLAG_ESCAPE_PERCENT) != 0);
  if (referrer && *referrer) {
    if (DWORD err = request->headers.Apply(std::wstring(L"Referer: ") + referrer, WINHTTP_ADDREQ_FLAG_ADD))
      return FailHandle(err);
  }
  if (acceptTypes && acceptTypes[0]) {
    std::wstring accept = L"Accept: ";
    for (LPCWSTR* t = acceptTypes; *t; ++t) {
      if (t != acceptTypes) accept += L", ";
      accept += *t;
    }
    if (DWORD err = request->headers.Apply(accept, WINHTTP_ADDREQ_FLAG_ADD)) return FailHandle(err);
  }
  request->timeouts = connect->timeouts;
  HINTERNET h = w32::net::InsertInternetHandle(request);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL WinHttpSetTimeouts(HINTERNET handle, int resolveTimeout, int connectTimeout, int sendTimeout,
                        int receiveTimeout) {
  if (resolveTimeout < -1 || connectTimeout < -1 || sendTimeout < -1 || receiveTimeout < -1)
    return FailBool(ERROR_INVALID_PARAMETER);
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
  if (obj->kind() == InternetObject::Kind::Request) {
    auto* request = static_cast<RequestObject*>(obj.get());
    if (request->exchange) request->exchange->SetTimeouts(request->timeouts.ForExchange());
  }
  return Succeed();
}

BOOL WinHttpAddRequestHeaders(HINTERNET requestHandle, LPCWSTR headers, DWORD length,
                              DWORD modifiers) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!headers || length == 0) return FailBool(ERROR_INVALID_PARAMETER);
  return Result(request->headers.Apply(TextOf(headers, length), modifiers));
}

BOOL WinHttpSendRequest(HINTERNET requestHandle, LPCWSTR headers, DWORD headersLength,
                        LPVOID optional, DWORD optionalLength, DWORD totalLength, DWORD_PTR) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!optional && optionalLength) return FailBool(ERROR_INVALID_PARAMETER);
  if (headers && headersLength) {
    if (DWORD err = request->headers.Apply(TextOf(headers, headersLength), WINHTTP_ADDREQ_FLAG_ADD))
      return FailBool(err);
  }
  if (totalLength < optionalLength) totalLength = optionalLength;
  return Result(request->Begin(totalLength > 0, totalLength, optional, optionalLength));
}

BOOL WinHttpWriteData(HINTERNET requestHandle, LPCVOID buffer, DWORD bytesToWrite,
                      LPDWORD bytesWritten) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!bytesWritten || (!buffer && bytesToWrite)) return FailBool(ERROR_INVALID_PARAMETER);
  *bytesWritten = 0;
  if (!request->exchange) return FailBool(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (DWORD err = request->exchange->Write(buffer, bytesToWrite)) return FailBool(err);
  *bytesWritten = bytesToWrite;
  return Succeed();
}

BOOL WinHttpReceiveResponse(HINTERNET requestHandle, LPVOID reserved) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (reserved) return FailBool(ERROR_INVALID_PARAMETER);
  if (!request->exchange) return FailBool(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  return Result(request->exchange->WaitForResponse());
}

BOOL WinHttpQueryHeaders(HINTERNET requestHandle, DWORD infoLevel, LPCWSTR name, LPVOID buffer,
                         LPDWORD bufferLength, LPDWORD index) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!bufferLength) return FailBool(ERROR_INVALID_PARAMETER);
  static const w32::net::ResponseHead kNoResponse;
  const bool askRequest = (infoLevel & WINHTTP_QUERY_FLAG_REQUEST_HEADERS) != 0;
  if (!askRequest && !(request->exchange && request->exchange->responseReady()))
    return FailBool(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  const auto& head = askRequest ? kNoResponse : request->exchange->head();
  std::wstring text;
  if (DWORD err = w32::net::QueryResponseHeader(head, request->headers, infoLevel,
                                                name ? std::wstring_view(name) : std::wstring_view(),
                                                index, &text))
    return FailBool(err);
  return Result(w32::net::CopyQueryAnswer(text, infoLevel, buffer, bufferLength));
}

BOOL WinHttpQueryDataAvailable(HINTERNET requestHandle, LPDWORD bytesAvailable) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!request->exchange) return FailBool(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  size_t n = 0;
  if (DWORD err = request->exchange->Available(&n)) return FailBool(err);
  if (bytesAvailable) *bytesAvailable = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(n);
  return Succeed();
}

BOOL WinHttpReadData(HINTERNET requestHandle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!bytesRead || (!buffer && bytesToRead)) return FailBool(ERROR_INVALID_PARAMETER);
  *bytesRead = 0;
  if (!request->exchange) return FailBool(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  size_t got = 0;
  if (DWORD err = request->exchange->Read(buffer, bytesToRead, false, &got)) return FailBool(err);
  *bytesRead = static_cast<DWORD>(got);
  return Succeed();
}

BOOL WinHttpCloseHandle(HINTERNET handle) {
  if (!w32::net::CloseInternetHandle(handle, kApi)) return FALSE;
  return Succeed();
}

BOOL WinHttpCrackUrl(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTS components) {
  return Result(w32::net::CrackInto(url, urlLength, flags, components, INTERNET_SCHEME_HTTP,
                                    INTERNET_SCHEME_HTTPS));
}

}  // extern "C"
