// Steps shared by the WinHTTP and WinINet exports.
#include "internet_calls.h"

#include <w32/error.h>
#include <w32/unicode.h>

#include "response_head.h"

#include <cctype>
#include <cwchar>
#include <string>

namespace w32::net {

// Builds the session, connection and request objects behind internet handles and runs the request
// calls on them. Objects are made in that order, and a connection or request copies its parent's
// time-outs at that moment, so a later change to the parent doesn't reach it. Writing the body,
// reading it and asking how much is available need request.exchange, which RequestObject::Begin
// creates; without it they fail with kErrIncorrectHandleState. Functions that give a handle or a
// BOOL set the last error, the others return an error code.
std::wstring_view TextOf(LPCWSTR text, DWORD length) {
  if (!text) return {};
  return length == static_cast<DWORD>(-1) ? std::wstring_view(text) : std::wstring_view(text, length);
}

HINTERNET PublishInternetHandle(std::shared_ptr<InternetObject> object) {
  HINTERNET h = InsertInternetHandle(std::move(object));
  SetLastError(ERROR_SUCCESS);
  return h;
}

namespace {

// Works on a session that has no handle yet, so an early return may leave it half set:
// OpenSessionHandle then drops it. The proxy strings count only in Named mode and are ignored
// otherwise.
DWORD ConfigureSession(SessionObject& session, ProxySettings::Mode mode, LPCWSTR proxy,
                       LPCWSTR proxyBypass, LPCWSTR agent) {
  session.proxy.mode = mode;
  if (mode == ProxySettings::Mode::Named) {
    if (!proxy || !*proxy) return ERROR_INVALID_PARAMETER;
    session.proxy.proxy = WideToUtf8(proxy);
    if (proxyBypass) session.proxy.bypass = WideToUtf8(proxyBypass);
  }
  if (agent) {
    if (std::wcspbrk(agent, L"\r\n")) return ERROR_INVALID_PARAMETER;
    session.agent = WideToUtf8(agent);
  }
  return ERROR_SUCCESS;
}

}  // namespace

HINTERNET OpenSessionHandle(Api api, ProxySettings::Mode mode, LPCWSTR proxy,
                            LPCWSTR proxyBypass, LPCWSTR agent, const TimeoutSet& timeouts) {
  auto session = std::make_shared<SessionObject>(api);
  if (DWORD err = ConfigureSession(*session, mode, proxy, proxyBypass, agent))
    return FailHandle(err);
  session->timeouts = timeouts;
  return PublishInternetHandle(session);
}

DWORD NewConnection(const std::shared_ptr<SessionObject>& session, LPCWSTR serverName,
                    WORD port, std::shared_ptr<ConnectObject>* connection) {
  std::string host = WideToUtf8(serverName);
  if (!IsValidHostName(host)) return kErrInvalidUrl;
  // IsValidHostName accepts a leading '[' only with a closing ']', so cutting both ends is enough:
  // "[::1]" is stored as "::1", and HostForUrl puts the brackets back.
  if (host.front() == '[') host = host.substr(1, host.size() - 2);
  auto connect = std::make_shared<ConnectObject>(session->api(), session);
  connect->host = host;
  connect->port = port;
  connect->timeouts = session->timeouts;
  *connection = std::move(connect);
  return ERROR_SUCCESS;
}

namespace {

DWORD NewRequest(const std::shared_ptr<ConnectObject>& connect, const RequestParams& params,
                 std::shared_ptr<RequestObject>* out) {
  auto request = std::make_shared<RequestObject>(connect->api(), connect);
  request->verb = params.verb && *params.verb ? WideToUtf8(params.verb) : "GET";
  // The verb opens the request line, where a space or line break would alter the line. "M-SEARCH"
  // passes, "GET /x" fails at the space. Case is kept as given.
  for (char c : request->verb)
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-' && c != '_')
      return ERROR_INVALID_PARAMETER;
  if (!ParseHttpVersion(params.version, &request->http10)) return ERROR_INVALID_PARAMETER;
  request->secure = params.secure;
  request->followRedirects = params.followRedirects;
  request->target = RequestTarget(params.objectName ? params.objectName : L"/", params.escapePercent);
  if (params.referrer && *params.referrer) {
    if (DWORD err = request->headers.Apply(std::wstring(L"Referer: ") + params.referrer, kAdd))
      return err;
  }
  if (params.acceptTypes && params.acceptTypes[0]) {
    std::wstring accept = L"Accept: ";
    // The array ends with a null pointer: {"text/html", "image/png", null} gives "Accept:
    // text/html, image/png".
    for (LPCWSTR* t = params.acceptTypes; *t; ++t) {
      if (t != params.acceptTypes) accept += L", ";
      accept += *t;
    }
    if (DWORD err = request->headers.Apply(accept, kAdd)) return err;
  }
  request->timeouts = connect->timeouts;
  *out = std::move(request);
  return ERROR_SUCCESS;
}

}  // namespace

HINTERNET OpenRequestHandle(HINTERNET connectHandle, Api api, const RequestParams& params) {
  auto connect = LookupAs<ConnectObject>(connectHandle, api, InternetObject::Kind::Connect);
  // The lookup has already set the last error (6 or 12018), and FailHandle would overwrite it.
  if (!connect) return nullptr;
  std::shared_ptr<RequestObject> request;
  if (DWORD err = NewRequest(connect, params, &request)) return FailHandle(err);
  return PublishInternetHandle(request);
}

// An unsent request needs nothing here, because Begin reads request.timeouts when it builds the
// exchange.
void ApplyTimeoutsToExchange(InternetObject& object) {
  if (object.kind() != InternetObject::Kind::Request) return;
  auto& request = static_cast<RequestObject&>(object);
  if (request.exchange) request.exchange->SetTimeouts(request.timeouts.ForExchange());
}

DWORD AddSendHeaders(RequestObject& request, LPCWSTR headers, DWORD length) {
  if (!headers || !length) return ERROR_SUCCESS;
  return request.headers.Apply(TextOf(headers, length), kAdd);
}

BOOL AddRequestHeaders(RequestObject& request, LPCWSTR headers, DWORD length, DWORD modifiers) {
  // Empty text is an error here but success in AddSendHeaders, where headers are optional. A
  // length of (DWORD)-1 isn't zero, so it goes on to TextOf.
  if (!headers || length == 0) return FailBool(ERROR_INVALID_PARAMETER);
  return Result(request.headers.Apply(TextOf(headers, length), modifiers));
}

BOOL WriteRequestBody(RequestObject& request, LPCVOID buffer, DWORD bytesToWrite,
                      LPDWORD bytesWritten) {
  // A null buffer is allowed with a zero count. The count is zeroed right after this check, so a
  // later failure reports 0 bytes and not a stale value.
  if (!bytesWritten || (!buffer && bytesToWrite)) return FailBool(ERROR_INVALID_PARAMETER);
  *bytesWritten = 0;
  if (!request.exchange) return FailBool(kErrIncorrectHandleState);
  if (DWORD err = request.exchange->Write(buffer, bytesToWrite)) return FailBool(err);
  *bytesWritten = bytesToWrite;
  return Succeed();
}

BOOL ReadResponseBody(RequestObject& request, LPVOID buffer, DWORD bytesToRead, bool fill,
                      LPDWORD bytesRead) {
  if (!bytesRead || (!buffer && bytesToRead)) return FailBool(ERROR_INVALID_PARAMETER);
  *bytesRead = 0;
  if (!request.exchange) return FailBool(kErrIncorrectHandleState);
  size_t got = 0;
  if (DWORD err = request.exchange->Read(buffer, bytesToRead, fill, &got)) return FailBool(err);
  *bytesRead = static_cast<DWORD>(got);
  return Succeed();
}

BOOL QueryResponseAvailable(RequestObject& request, LPDWORD bytesAvailable) {
  if (!request.exchange) return FailBool(kErrIncorrectHandleState);
  size_t n = 0;
  if (DWORD err = request.exchange->Available(&n)) return FailBool(err);
  // The count is capped, not truncated: for 5368709120 bytes a plain cast would give 1073741824,
  // the cap gives 4294967295.
  if (bytesAvailable) *bytesAvailable = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(n);
  return Succeed();
}

BOOL QueryHeaders(RequestObject& request, DWORD infoLevel, std::wstring_view name, LPVOID buffer,
                  LPDWORD bufferLength, LPDWORD index) {
  static const ResponseHead kNoResponse;
  const bool askRequest = (infoLevel & kQueryFlagRequestHeaders) != 0;
  if (!askRequest && !(request.exchange && request.exchange->responseReady()))
    return FailBool(kErrIncorrectHandleState);
  // Request headers can be queried before any send, when exchange is still null, so an empty head
  // stands in and head() isn't called.
  const auto& head = askRequest ? kNoResponse : request.exchange->head();
  std::wstring text;
  if (DWORD err = QueryResponseHeader(head, request.headers, infoLevel, name, index, &text))
    return FailBool(err);
  return Result(CopyQueryAnswer(text, infoLevel, buffer, bufferLength));
}

}  // namespace w32::net
