// POST and GET over WinHTTP, and the response into the engine.
#include "http_engine_winhttp.h"

#include <w32/error.h>
#include <w32/winhttp.h>

#include "url_crack.h"

#include <new>
#include <vector>

using namespace mvcam::http;

// Runs a whole request in one blocking call: split the URL, open session and connection, open the
// request, add headers, send, and read the answer into the base class. Each handle depends on the
// one before it, and all three stay open until the next request or destruction. Failures of the
// API come back as its error number, the others as kResult codes. User name and password are not
// used by this engine.
CHTTPEngineWinHTTP::CHTTPEngineWinHTTP()
    : session_(WinHttpCloseHandle), connect_(WinHttpCloseHandle), request_(WinHttpCloseHandle) {}

CHTTPEngineWinHTTP::~CHTTPEngineWinHTTP() { CloseHandles(); }

// Closes in the reverse order of opening, so no handle outlives the one it was made from.
void CHTTPEngineWinHTTP::CloseHandles() {
  request_.Reset();
  connect_.Reset();
  session_.Reset();
}

int CHTTPEngineWinHTTP::CrackUrl(const wchar_t* url, UrlParts* parts) {
  return CrackUrlWith<URL_COMPONENTS>(WinHttpCrackUrl, ICU_DECODE, ERROR_WINHTTP_INVALID_URL, url, parts);
}

int CHTTPEngineWinHTTP::OpenWinHttpSession(const UrlParts& parts) {
  // A new request replaces the handles of the one before.
  CloseHandles();
  session_.Reset(WinHttpOpen(AgentOrDefault().c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session_.get()) return static_cast<int>(GetLastError());
  // The first time-out serves for both name resolution and connecting, the second for sending, the
  // third for receiving. Numbers 3 and 4 of SetTimeOut have no effect here.
  if (!WinHttpSetTimeouts(session_.get(), timeouts_[0], timeouts_[0], timeouts_[1], timeouts_[2]))
    return static_cast<int>(GetLastError());
  connect_.Reset(WinHttpConnect(session_.get(), parts.host.c_str(), parts.port, 0));
  if (!connect_.get()) return static_cast<int>(GetLastError());
  return 0;
}

int CHTTPEngineWinHTTP::PostToServer(const wchar_t* url, const wchar_t*, const wchar_t*) {
  UrlParts parts;
  if (int err = CrackUrl(url, &parts)) return err;
  if (int err = OpenWinHttpSession(parts)) return err;
  // Must precede SetPostHeaders and BuildPostBody: it fills in a default boundary, which the
  // Content-Type header announces and the closing line repeats.
  BuildMultipartDelimiters();
  // A POST keeps the extra part of the URL in the object name, since its form fields travel in the
  // body.
  const std::wstring object = parts.path + parts.extra;
  request_.Reset(WinHttpOpenRequest(connect_.get(), L"POST", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, parts.secure() ? WINHTTP_FLAG_SECURE : 0));
  if (!request_.get()) return static_cast<int>(GetLastError());
  if (int rc = SetPostHeaders()) return rc;
  const std::wstring headers = JoinRequestHeaders();
  // The length -1 lets the API measure the text up to its zero. The two flags together replace a
  // header that is present and add one that is not.
  if (!WinHttpAddRequestHeaders(request_.get(), headers.c_str(), DWORD(-1),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
    return static_cast<int>(GetLastError());

  PostBody body;
  if (int rc = BuildPostBody(&body)) return rc;
  // The API takes the total as 32 bits. Each file is limited when added, but two files of 3 GiB
  // make 6 GiB and are caught only here.
  if (body.length > 0xFFFFFFFFull) return kResultFileUnreadable;
  // Announces the total without any body data; the pieces written next must add up to exactly this
  // length.
  if (!WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                          static_cast<DWORD>(body.length), 0))
    return static_cast<int>(GetLastError());
  // The pieces are views into body and fileParts_, so neither may change until the loop ends.
  for (std::string_view piece : body.pieces) {
    DWORD written = 0;
    if (!WinHttpWriteData(request_.get(), piece.data(), static_cast<DWORD>(piece.size()), &written))
      return static_cast<int>(GetLastError());
  }
  return ReceiveWinHttpResponse();
}

int CHTTPEngineWinHTTP::GetFromServer(const wchar_t* url, const wchar_t*, const wchar_t*) {
  UrlParts parts;
  if (int err = CrackUrl(url, &parts)) return err;
  if (int err = OpenWinHttpSession(parts)) {
    // The error number is already held in err, so closing the handles cannot overwrite it.
    CloseHandles();
    return err;
  }
  const std::wstring object = GetObjectName(parts.path);
  request_.Reset(WinHttpOpenRequest(connect_.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, parts.secure() ? WINHTTP_FLAG_SECURE : 0));
  if (!request_.get()) return static_cast<int>(GetLastError());
  // Nothing is added for a GET itself, but headers stored by an earlier POST remain in
  // requestHeaders_ until ResetEngine and go out here too.
  if (!requestHeaders_.empty()) {
    const std::wstring headers = JoinRequestHeaders();
    if (!WinHttpAddRequestHeaders(request_.get(), headers.c_str(), DWORD(-1),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
      return static_cast<int>(GetLastError());
  }
  if (!WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return static_cast<int>(GetLastError());
  return ReceiveWinHttpResponse();
}

int CHTTPEngineWinHTTP::ReceiveWinHttpResponse() {
  HINTERNET request = request_.get();
  if (!WinHttpReceiveResponse(request, nullptr)) return static_cast<int>(GetLastError());

  DWORD size = 0;
  // This call has no buffer and is expected to fail; it serves only to learn the size, which is in
  // bytes.
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return kResultNoResponseHeaders;
  // The spare element keeps the text zero-terminated for ParseRawHeaders.
  std::vector<wchar_t> raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                           &size, WINHTTP_NO_HEADER_INDEX) ||
      raw[0] == L'\0')
    return static_cast<int>(GetLastError());
  ParseRawHeaders(raw.data());

  wchar_t code[16] = {};
  DWORD codeSize = sizeof(code);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE, WINHTTP_HEADER_NAME_BY_INDEX, code, &codeSize,
                           WINHTTP_NO_HEADER_INDEX))
    code[0] = L'\0';
  code[15] = L'\0';
  // Stored after the parsed headers, so the status wins over a server header that is also named
  // "Code".
  responseHeaders_[L"Code"] = code;

  long expected = ResponseHeaderNumber(L"Content-Length");
  try {
    // The announced length only sizes the first buffer. The loop below runs until no data is left,
    // so a missing or wrong length does not cut the body.
    BeginResponseData(expected > 0 ? static_cast<size_t>(expected) : 1024);
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request, &available)) return static_cast<int>(GetLastError());
      if (available == 0) break;
      char* at = ReserveResponseData(available);
      DWORD got = 0;
      // Data was announced as available, so a read that yields nothing is treated as a failure,
      // not as the end.
      if (!WinHttpReadData(request, at, available, &got) || got == 0) return static_cast<int>(GetLastError());
      CommitResponseData(got);
    }
  } catch (const std::bad_alloc&) {
    // Growing the buffer may throw; callers get an error number instead of an exception.
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}
