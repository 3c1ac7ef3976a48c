// POST and GET over WinINet (HTTP/1.0), and the response into the engine.
#include "http_engine_wininet.h"

#include <w32/error.h>
#include <w32/wininet.h>

#include "url_crack.h"

#include <chrono>
#include <new>
#include <thread>
#include <vector>

using namespace mvcam::http;

namespace {

// Sends each request over WinINet as HTTP/1.0, without writing to its cache or handling cookies. A
// request opens new session, connection and request handles, sends headers and body, ends the
// request, and only then reads status, headers and body into the base class. Time-outs are set on
// the session before the connection is made, so that the later handles inherit them. Unlike the
// WinHTTP engine, this one passes user name and password on to the connection.
constexpr DWORD kRequestFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES;
// Three tries have two pauses between them, so a failing end adds about 2 seconds to the time of
// the calls themselves.
constexpr int kEndRequestTries = 3;
constexpr auto kEndRequestPause = std::chrono::milliseconds(1000);

}  // namespace

CHTTPEngineWinInet::CHTTPEngineWinInet()
    : session_(InternetCloseHandle), connect_(InternetCloseHandle), request_(InternetCloseHandle) {}

CHTTPEngineWinInet::~CHTTPEngineWinInet() { CloseHandles(); }

// Child handles go first: the request, then its connection, then the session.
void CHTTPEngineWinInet::CloseHandles() {
  request_.Reset();
  connect_.Reset();
  session_.Reset();
}

int CHTTPEngineWinInet::CrackUrl(const wchar_t* url, UrlParts* parts) {
  return CrackUrlWith<URL_COMPONENTS>(InternetCrackUrl, ICU_DECODE, ERROR_INTERNET_INVALID_URL, url, parts);
}

int CHTTPEngineWinInet::OpenWinInetSession(const UrlParts& parts, const wchar_t* user,
                                           const wchar_t* password) {
  // A new request replaces the handles of the one before.
  CloseHandles();
  session_.Reset(InternetOpen(AgentOrDefault().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session_.get()) return static_cast<int>(GetLastError());
  // The order matches the numbers of SetTimeOut: 0 is connecting, 1 and 2 are sending and
  // receiving control data, 3 and 4 sending and receiving body data. SetTimeOut(4, 8000) thus
  // changes INTERNET_OPTION_DATA_RECEIVE_TIMEOUT only.
  const DWORD options[5] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_CONTROL_SEND_TIMEOUT,
                            INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                            INTERNET_OPTION_DATA_RECEIVE_TIMEOUT};
  for (int i = 0; i < 5; ++i) {
    DWORD value = static_cast<DWORD>(timeouts_[i]);
    if (!InternetSetOption(session_.get(), options[i], &value, sizeof(value)))
      return static_cast<int>(GetLastError());
  }
  // Zero or less leaves the option untouched instead of setting a limit of 0.
  if (totalTimeoutMs_ > 0) {
    DWORD value = static_cast<DWORD>(totalTimeoutMs_);
    if (!InternetSetOption(session_.get(), INTERNET_OPTION_W32_TOTAL_TIMEOUT, &value, sizeof(value)))
      return static_cast<int>(GetLastError());
  }
  connect_.Reset(InternetConnect(session_.get(), parts.host.c_str(), parts.port, user, password,
                                 INTERNET_SERVICE_HTTP, 0, 0));
  if (!connect_.get()) return static_cast<int>(GetLastError());
  return 0;
}

// Used by POST only. The error returned is that of the last try, read before anything else can
// change it.
int CHTTPEngineWinInet::EndRequest() {
  // A failing end is tried again after a pause, a few times at most.
  for (int attempt = 1;; ++attempt) {
    if (HttpEndRequest(request_.get(), nullptr, 0, 0)) return 0;
    if (attempt == kEndRequestTries) return static_cast<int>(GetLastError());
    std::this_thread::sleep_for(kEndRequestPause);
  }
}

int CHTTPEngineWinInet::PostToServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) {
  UrlParts parts;
  if (int err = CrackUrl(url, &parts)) return err;
  if (int err = OpenWinInetSession(parts, user, password)) return err;
  // Settles the boundary before SetPostHeaders names it in Content-Type and before the closing
  // line is converted.
  BuildMultipartDelimiters();
  const std::wstring object = parts.path + parts.extra;
  request_.Reset(HttpOpenRequest(connect_.get(), L"POST", object.c_str(), L"HTTP/1.0", nullptr, nullptr,
                                 kRequestFlags | (parts.secure() ? INTERNET_FLAG_SECURE : 0), 0));
  if (!request_.get()) return static_cast<int>(GetLastError());
  if (int rc = SetPostHeaders()) return rc;
  const std::wstring headers = JoinRequestHeaders();
  if (!HttpAddRequestHeaders(request_.get(), headers.c_str(), DWORD(-1),
                             HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
    return static_cast<int>(GetLastError());

  PostBody body;
  if (int rc = BuildPostBody(&body)) return rc;
  // dwBufferTotal has 32 bits; a larger sum would be cut and announce a wrong length.
  if (body.length > 0xFFFFFFFFull) return kResultFileUnreadable;
  INTERNET_BUFFERS buffers{};
  // The API uses this size to recognise the structure, so it must be set before the call.
  buffers.dwStructSize = sizeof(buffers);
  buffers.dwBufferTotal = static_cast<DWORD>(body.length);
  // Sends the headers with the announced total only. The body follows piece by piece, and
  // HttpEndRequest must close the exchange before an answer can be read.
  if (!HttpSendRequestEx(request_.get(), &buffers, nullptr, 0, 0)) return static_cast<int>(GetLastError());
  for (std::string_view piece : body.pieces) {
    DWORD written = 0;
    if (!InternetWriteFile(request_.get(), piece.data(), static_cast<DWORD>(piece.size()), &written))
      return static_cast<int>(GetLastError());
  }
  if (int err = EndRequest()) return err;
  return ReceiveWinInetResponse();
}

int CHTTPEngineWinInet::GetFromServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) {
  UrlParts parts;
  if (int err = CrackUrl(url, &parts)) return err;
  if (int err = OpenWinInetSession(parts, user, password)) return err;
  // Form fields become the query here, whereas a POST carries them in its body.
  const std::wstring object = GetObjectName(parts.path);
  request_.Reset(HttpOpenRequest(connect_.get(), L"GET", object.c_str(), L"HTTP/1.0", nullptr, nullptr,
                                 kRequestFlags | (parts.secure() ? INTERNET_FLAG_SECURE : 0), 0));
  if (!request_.get()) return static_cast<int>(GetLastError());
  if (!requestHeaders_.empty()) {
    const std::wstring headers = JoinRequestHeaders();
    if (!HttpAddRequestHeaders(request_.get(), headers.c_str(), DWORD(-1),
                               HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
      return static_cast<int>(GetLastError());
  }
  // There is no body, hence no buffers, but a request begun this way still has to be ended by
  // HttpEndRequest.
  if (!HttpSendRequestEx(request_.get(), nullptr, nullptr, 0, 0)) return static_cast<int>(GetLastError());
  // A failed end (no answer in time, connection lost) is the request's
  // outcome; reading headers after it would only report a wrong state.
  if (!HttpEndRequest(request_.get(), nullptr, 0, 0)) return static_cast<int>(GetLastError());
  return ReceiveWinInetResponse();
}

// Needs a request that was ended successfully. Status and headers are stored first, so they can be
// read even when the body fails later.
int CHTTPEngineWinInet::ReceiveWinInetResponse() {
  HINTERNET request = request_.get();
  wchar_t code[16] = {};
  DWORD codeSize = sizeof(code);
  if (!HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE, code, &codeSize, nullptr)) code[0] = L'\0';
  code[15] = L'\0';
  responseHeaders_[L"Code"] = code;

  std::vector<wchar_t> raw;
  bool gotHeaders = false;
  // Tries growing buffers instead of asking for the size: 1024 characters, then 2048, up to 524288
  // at the tenth try. Each try starts from a zeroed buffer.
  for (size_t units = 1024, attempt = 0; attempt < 10 && !gotHeaders; ++attempt, units *= 2) {
    raw.assign(units, L'\0');
    // The API counts this size in bytes, not characters.
    DWORD size = static_cast<DWORD>(units * sizeof(wchar_t));
    gotHeaders = HttpQueryInfo(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw.data(), &size, nullptr) && raw[0];
  }
  if (!gotHeaders) return static_cast<int>(GetLastError());
  ParseRawHeaders(raw.data());

  // The body is read to its end; its size is what arrived.
  const long expected = ResponseHeaderNumber(L"Content-Length");
  try {
    DWORD available = 0;
    if (!InternetQueryDataAvailable(request, &available, 0, 0)) return static_cast<int>(GetLastError());
    // The larger of the announced length and the data already waiting sizes the first buffer. The
    // length is never negative here, so the cast keeps its value.
    BeginResponseData(std::max<size_t>(static_cast<size_t>(expected), available));
    while (available > 0) {
      char* at = ReserveResponseData(available);
      DWORD got = 0;
      // Zero bytes after data was reported available means the transfer broke off, so it ends with
      // an error. Bytes committed before that stay in the buffer.
      if (!InternetReadFile(request, at, available, &got) || got == 0) return static_cast<int>(GetLastError());
      CommitResponseData(got);
      // Asks again after each read; zero available marks the end of the body and stops the loop.
      if (!InternetQueryDataAvailable(request, &available, 0, 0)) return static_cast<int>(GetLastError());
    }
  } catch (const std::bad_alloc&) {
    // Covers both the first buffer and its later growth.
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}
