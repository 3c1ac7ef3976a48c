// WinINet-shaped exports over the shared request objects.
#include <w32/error.h>
#include <w32/unicode.h>
#include <w32/wininet.h>

#include "internet_calls.h"
#include "internet_objects.h"
#include "url_parser.h"

#include <cstring>
#include <mutex>

using w32::net::Api;
using w32::net::ConnectObject;
using w32::net::FailBool;
using w32::net::FailHandle;
using w32::net::InternetObject;
using w32::net::RequestObject;
using w32::net::Result;
using w32::net::SessionObject;
using w32::net::Succeed;
using w32::net::TimeoutSet;

namespace {

// Handed to the shared calls that open, look up or close a handle, to mark the caller as WinINet.
constexpr Api kApi = Api::WinInet;

// Options set with a null handle apply to the sessions opened afterwards.
std::mutex g_defaultsMutex;
// Read and written only under g_defaultsMutex. InternetOpenW copies it, so a later change does not
// reach sessions that are already open.
TimeoutSet g_defaults;

// A null result leaves the last error as the lookup set it, and callers just return FALSE. The
// shared_ptr keeps the request alive until the call ends.
std::shared_ptr<RequestObject> Request(HINTERNET h) {
  return w32::net::LookupAs<RequestObject>(h, kApi, InternetObject::Kind::Request);
}

// Finds a handle of unknown kind by trying the three kinds in turn. ERROR_INVALID_HANDLE ends the
// search at once; another error is taken to mean a handle of a different kind, so the next one is
// tried.
std::shared_ptr<InternetObject> AnyHandle(HINTERNET h) {
  for (auto kind : {InternetObject::Kind::Session, InternetObject::Kind::Connect,
                    InternetObject::Kind::Request}) {
    if (auto obj = w32::net::LookupInternetHandle(h, kApi, kind)) return obj;
    if (GetLastError() == ERROR_INVALID_HANDLE) return nullptr;
  }
  return nullptr;
}

// Doubles as the test for a supported option, since others give null. The pointer leads into t and
// is good only as long as t is.
int* TimeoutSlot(TimeoutSet& t, DWORD option) {
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return &t.connect;
    case INTERNET_OPTION_SEND_TIMEOUT: return &t.send;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: return &t.receive;
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: return &t.dataSend;
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: return &t.dataReceive;
    case INTERNET_OPTION_W32_TOTAL_TIMEOUT: return &t.total;
    default: return nullptr;
  }
}

}  // namespace

extern "C" {

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass,
                        DWORD flags) {
  if (flags & INTERNET_FLAG_ASYNC) return FailHandle(ERROR_NOT_SUPPORTED);
  using Mode = w32::net::ProxySettings::Mode;
  Mode mode;
  switch (accessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY: mode = Mode::Environment; break;
    case INTERNET_OPEN_TYPE_DIRECT: mode = Mode::None; break;
    case INTERNET_OPEN_TYPE_PROXY: mode = Mode::Named; break;
    default: return FailHandle(ERROR_INVALID_PARAMETER);
  }
  TimeoutSet defaults;
  {
    // The lock covers just the copy, so it is not held while the session is being opened.
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    defaults = g_defaults;
  }
  return w32::net::OpenSessionHandle(kApi, mode, proxy, proxyBypass, agent, defaults);
}

HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT serverPort,
                           LPCWSTR userName, LPCWSTR password, DWORD service, DWORD, DWORD_PTR) {
  auto session = w32::net::LookupAs<SessionObject>(internet, kApi, InternetObject::Kind::Session);
  if (!session) return nullptr;
  if (!serverName) return FailHandle(ERROR_INVALID_PARAMETER);
  // The service is checked after the session handle and server name, so a bad handle is reported
  // ahead of an unsupported service.
  if (service != INTERNET_SERVICE_HTTP) return FailHandle(ERROR_NOT_SUPPORTED);
  std::shared_ptr<ConnectObject> connect;
  if (DWORD err = w32::net::NewConnection(session, serverName, serverPort, &connect))
    return FailHandle(err);
  // Credentials are stored before the handle is published, so no other thread can reach the
  // connection while it is half filled. A null argument leaves the field as NewConnection made it.
  if (userName) connect->user = w32::WideToUtf8(userName);
  if (password) connect->password = w32::WideToUtf8(password);
  return w32::net::PublishInternetHandle(connect);
}

HINTERNET HttpOpenRequestW(HINTERNET connectHandle, LPCWSTR verb, LPCWSTR objectName,
                           LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags,
                           DWORD_PTR) {
  w32::net::RequestParams params;
  params.verb = verb;
  params.objectName = objectName;
  params.version = version;
  params.referrer = referrer;
  params.acceptTypes = acceptTypes;
  params.secure = (flags & INTERNET_FLAG_SECURE) != 0;
  // The flag is a negative one: redirects are followed unless the caller sets it.
  params.followRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  return w32::net::OpenRequestHandle(connectHandle, kApi, params);
}

BOOL HttpAddRequestHeadersW(HINTERNET requestHandle, LPCWSTR headers, DWORD headersLength,
                            DWORD modifiers) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  return w32::net::AddRequestHeaders(*request, headers, headersLength, modifiers);
}

// Sends headers and the whole body, then blocks until the response arrives. HttpSendRequestExW,
// InternetWriteFile and HttpEndRequestW do the same in separate steps.
BOOL HttpSendRequestW(HINTERNET requestHandle, LPCWSTR headers, DWORD headersLength,
                      LPVOID optional, DWORD optionalLength) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!optional && optionalLength) return FailBool(ERROR_INVALID_PARAMETER);
  if (DWORD err = w32::net::AddSendHeaders(*request, headers, headersLength)) return FailBool(err);
  // The optional data is the entire body here, so its length serves as both the total and the
  // first part. Begin must succeed before exchange is used below.
  if (DWORD err = request->Begin(optionalLength > 0, optionalLength, optional, optionalLength))
    return FailBool(err);
  return Result(request->exchange->WaitForResponse());
}

BOOL HttpSendRequestExW(HINTERNET requestHandle, LPINTERNET_BUFFERSW buffersIn,
                        LPINTERNET_BUFFERSW, DWORD, DWORD_PTR) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  DWORD total = 0;
  const void* first = nullptr;
  DWORD firstSize = 0;
  // Without buffersIn the request starts with no extra headers and no body.
  if (buffersIn) {
    if (buffersIn->dwStructSize != sizeof(INTERNET_BUFFERSW)) return FailBool(ERROR_INVALID_PARAMETER);
    if (DWORD err = w32::net::AddSendHeaders(*request, buffersIn->lpcszHeader,
                                             buffersIn->dwHeadersLength))
      return FailBool(err);
    first = buffersIn->lpvBuffer;
    // A null buffer counts as no first part, whatever dwBufferLength says.
    firstSize = first ? buffersIn->dwBufferLength : 0;
    // The total may not be less than the first part: a dwBufferTotal of 0 with 10 bytes gives 10.
    // With 100 and 10, the other 90 are left for InternetWriteFile.
    total = buffersIn->dwBufferTotal < firstSize ? firstSize : buffersIn->dwBufferTotal;
  }
  return Result(request->Begin(total > 0, total, first, firstSize));
}

BOOL InternetWriteFile(HINTERNET file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten) {
  auto request = Request(file);
  if (!request) return FALSE;
  return w32::net::WriteRequestBody(*request, buffer, bytesToWrite, bytesWritten);
}

BOOL HttpEndRequestW(HINTERNET requestHandle, LPINTERNET_BUFFERSW, DWORD, DWORD_PTR) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  // Without an exchange the request was never begun, so there is no response to wait for.
  if (!request->exchange) return FailBool(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  return Result(request->exchange->WaitForResponse());
}

BOOL HttpQueryInfoW(HINTERNET requestHandle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD index) {
  auto request = Request(requestHandle);
  if (!request) return FALSE;
  if (!bufferLength) return FailBool(ERROR_INVALID_PARAMETER);
  std::wstring name;
  // The low 16 bits select the header; the bits above them are modifiers and must not take part in
  // the comparison.
  if ((infoLevel & 0xFFFF) == HTTP_QUERY_CUSTOM) {
    // The header's name comes in the buffer.
    if (!buffer) return FailBool(ERROR_INVALID_PARAMETER);
    const auto* text = static_cast<const wchar_t*>(buffer);
    // The length is in bytes, so 20 bytes hold at most 5 characters when wchar_t takes 4. The scan
    // stops at a terminator or at this limit, whichever comes first.
    size_t max = *bufferLength / sizeof(wchar_t);
    size_t n = 0;
    while (n < max && text[n]) ++n;
    // The name is copied out because QueryHeaders is given the same buffer for its result.
    name.assign(text, n);
  }
  return w32::net::QueryHeaders(*request, infoLevel, name, buffer, bufferLength, index);
}

BOOL InternetQueryDataAvailable(HINTERNET file, LPDWORD bytesAvailable, DWORD, DWORD_PTR) {
  auto request = Request(file);
  if (!request) return FALSE;
  if (!bytesAvailable) return FailBool(ERROR_INVALID_PARAMETER);
  return w32::net::QueryResponseAvailable(*request, bytesAvailable);
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
  auto request = Request(file);
  if (!request) return FALSE;
  // Passes true where WinHttpReadData passes false; otherwise the two calls read the body the same
  // way.
  return w32::net::ReadResponseBody(*request, buffer, bytesToRead, true, bytesRead);
}

BOOL InternetCloseHandle(HINTERNET handle) {
  if (!w32::net::CloseInternetHandle(handle, kApi)) return FALSE;
  return Succeed();
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  if (option == INTERNET_OPTION_CONNECT_RETRIES) return Succeed();  // one attempt; accepted
  // A throwaway set, used only to learn whether the option is supported before the buffer or
  // handle is looked at.
  TimeoutSet probe;
  if (!TimeoutSlot(probe, option)) return FailBool(ERROR_INTERNET_INVALID_OPTION);
  if (!buffer) return FailBool(ERROR_INVALID_PARAMETER);
  if (length < sizeof(DWORD)) return FailBool(ERROR_INTERNET_BAD_OPTION_LENGTH);
  DWORD value;
  // The buffer is an untyped pointer that may not be aligned for a DWORD, so the value is copied
  // out. Bytes past the first DWORD are ignored.
  std::memcpy(&value, buffer, sizeof(value));
  if (!handle) {
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    *TimeoutSlot(g_defaults, option) = w32::net::TimeoutValue(value);
    return Succeed();
  }
  auto obj = AnyHandle(handle);
  // Replaces whatever error the last lookup left, so a failed search is reported the same way each
  // time.
  if (!obj) return FailBool(ERROR_INVALID_HANDLE);
  *TimeoutSlot(obj->timeouts, option) = w32::net::TimeoutValue(value);
  // Runs after the store, so that the exchange is given the new value.
  w32::net::ApplyTimeoutsToExchange(*obj);
  return Succeed();
}

BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD length) {
  TimeoutSet set;
  if (!TimeoutSlot(set, option)) return FailBool(ERROR_INTERNET_INVALID_OPTION);
  if (!length) return FailBool(ERROR_INVALID_PARAMETER);
  // A null or short buffer is how callers ask for the size. This comes before the handle lookup,
  // so the size is reported even for a bad handle.
  if (!buffer || *length < sizeof(DWORD)) {
    *length = sizeof(DWORD);
    return FailBool(ERROR_INSUFFICIENT_BUFFER);
  }
  if (handle) {
    auto obj = AnyHandle(handle);
    if (!obj) return FailBool(ERROR_INVALID_HANDLE);
    // Works on a copy, as the branch below does, so the defaults lock is released before the value
    // is converted.
    set = obj->timeouts;
  } else {
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    set = g_defaults;
  }
  int v = *TimeoutSlot(set, option);
  // A stored 0 is reported as 0xFFFFFFFF, the API's form of no limit; 30000 is reported as 30000.
  DWORD value = v == 0 ? 0xFFFFFFFFu : static_cast<DWORD>(v);
  std::memcpy(buffer, &value, sizeof(value));
  *length = sizeof(DWORD);
  return Succeed();
}

// Shares CrackInto with WinHttpCrackUrl, including its argument checks. When a buffer is too
// small, the needed size, with room for the terminator, is put in that component's length field.
BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW components) {
  return Result(w32::net::CrackInto(url, urlLength, flags, components, INTERNET_SCHEME_HTTP,
                                    INTERNET_SCHEME_HTTPS));
}

}  // extern "C"
