// The steps that the WinHTTP and WinINet exports share once each has
// checked its own arguments and flags. Both APIs use the same error numbers
// here (12005 bad server name, 12019 no exchange yet), so the steps set the
// last error themselves; an export only keeps the order of its own checks.
#pragma once

#include <w32/types.h>

#include "internet_objects.h"

#include <memory>
#include <string_view>

namespace w32::net {

// TRUE with the last error cleared.
inline BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
inline BOOL Result(DWORD error) { return error ? FailBool(error) : Succeed(); }

// A caller's header text: `length` characters, or (DWORD)-1 for up to the
// terminator.
std::wstring_view TextOf(LPCWSTR text, DWORD length);

// A new handle for `object`, with the last error cleared.
HINTERNET PublishInternetHandle(std::shared_ptr<InternetObject> object);

// A new session handle of `api` with its proxy, agent and first time-outs;
// `proxy` must name a proxy for Mode::Named. An agent with a line break is
// refused: it becomes a header line.
HINTERNET OpenSessionHandle(Api api, ProxySettings::Mode mode, LPCWSTR proxy,
                            LPCWSTR proxyBypass, LPCWSTR agent, const TimeoutSet& timeouts);

// A connection to `serverName` (a DNS name or an IPv6 literal, brackets
// allowed) that takes the session's time-outs.
DWORD NewConnection(const std::shared_ptr<SessionObject>& session, LPCWSTR serverName,
                    WORD port, std::shared_ptr<ConnectObject>* connection);

// A request on a connection: verb (GET when empty), version, target, and
// the Referer and Accept lines built from the caller's values.
struct RequestParams {
  LPCWSTR verb = nullptr;
  LPCWSTR objectName = nullptr;
  LPCWSTR version = nullptr;
  LPCWSTR referrer = nullptr;
  LPCWSTR* acceptTypes = nullptr;
  bool secure = false;
  bool escapePercent = false;
  bool followRedirects = true;
};
// A new request handle on the connection behind `connectHandle`.
HINTERNET OpenRequestHandle(HINTERNET connectHandle, Api api, const RequestParams& params);

// After an object's time-outs changed: a running exchange takes them too.
void ApplyTimeoutsToExchange(InternetObject& object);

// Header lines that come with a send call; nothing when there are none.
DWORD AddSendHeaders(RequestObject& request, LPCWSTR headers, DWORD length);

// The request calls after the handle lookup; each sets the last error and
// gives the call's result.
BOOL AddRequestHeaders(RequestObject& request, LPCWSTR headers, DWORD length, DWORD modifiers);
BOOL WriteRequestBody(RequestObject& request, LPCVOID buffer, DWORD bytesToWrite,
                      LPDWORD bytesWritten);
BOOL ReadResponseBody(RequestObject& request, LPVOID buffer, DWORD bytesToRead, bool fill,
                      LPDWORD bytesRead);
// `bytesAvailable` may be null.
BOOL QueryResponseAvailable(RequestObject& request, LPDWORD bytesAvailable);
BOOL QueryHeaders(RequestObject& request, DWORD infoLevel, std::wstring_view name, LPVOID buffer,
                  LPDWORD bufferLength, LPDWORD index);

}  // namespace w32::net
