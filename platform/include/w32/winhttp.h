// WinHTTP-shaped HTTP client of the platform layer, over libcurl.
//
// Synchronous sessions only. HTTP/1.1 over http and https; certificates are
// always verified against the system's trust store. Redirects are followed
// (at most 10, never from https to http). Time-outs: resolve + connect
// bound the connection (TLS handshake included); send bounds each wait for
// the server to take request bytes; receive bounds each wait for response
// bytes. 0 or -1 means no limit.
//
// The request head: the request line, Host, the caller's headers in the
// order added (the modifiers decide replacements), then User-Agent and, when
// a body is announced, Content-Length. Header texts with a bare CR or LF
// inside a line are refused (12153). Object names are sent as UTF-8 with
// blanks, controls, non-ASCII and "<>\^`{|} escaped as %XX.
//
// Sizes of wide buffers are in bytes where WinHTTP counts bytes
// (WinHttpQueryHeaders), and wchar_t is 4 bytes here. Include either this
// header or <w32/wininet.h> in one source file, as on Windows.
#pragma once

#ifdef W32_WININET_H
#error "include either <w32/winhttp.h> or <w32/wininet.h> in one source file"
#endif
#define W32_WINHTTP_H

#include <w32/types.h>

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using INTERNET_SCHEME = int;

#define INTERNET_DEFAULT_PORT 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_SCHEME_HTTP 1
#define INTERNET_SCHEME_HTTPS 2

#define WINHTTP_ACCESS_TYPE_DEFAULT_PROXY 0
#define WINHTTP_ACCESS_TYPE_NO_PROXY 1
#define WINHTTP_ACCESS_TYPE_NAMED_PROXY 3
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#define WINHTTP_NO_PROXY_NAME nullptr
#define WINHTTP_NO_PROXY_BYPASS nullptr
#define WINHTTP_NO_REFERER nullptr
#define WINHTTP_DEFAULT_ACCEPT_TYPES nullptr
#define WINHTTP_NO_ADDITIONAL_HEADERS nullptr
#define WINHTTP_NO_REQUEST_DATA nullptr
#define WINHTTP_NO_OUTPUT_BUFFER nullptr
#define WINHTTP_NO_HEADER_INDEX nullptr
#define WINHTTP_HEADER_NAME_BY_INDEX nullptr
#define WINHTTP_FLAG_ASYNC 0x10000000

// WinHttpOpenRequest flags.
#define WINHTTP_FLAG_SECURE 0x00800000
#define WINHTTP_FLAG_ESCAPE_PERCENT 0x00000004
#define WINHTTP_FLAG_NULL_CODEPAGE 0x00000008
#define WINHTTP_FLAG_ESCAPE_DISABLE 0x00000040
#define WINHTTP_FLAG_ESCAPE_DISABLE_QUERY 0x00000080
#define WINHTTP_FLAG_BYPASS_PROXY_CACHE 0x00000100
#define WINHTTP_FLAG_REFRESH WINHTTP_FLAG_BYPASS_PROXY_CACHE

// WinHttpAddRequestHeaders modifiers.
#define WINHTTP_ADDREQ_INDEX_MASK 0x0000FFFF
#define WINHTTP_ADDREQ_FLAGS_MASK 0xFFFF0000
#define WINHTTP_ADDREQ_FLAG_ADD_IF_NEW 0x10000000
#define WINHTTP_ADDREQ_FLAG_ADD 0x20000000
#define WINHTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA 0x40000000
#define WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON 0x01000000
#define WINHTTP_ADDREQ_FLAG_COALESCE WINHTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA
#define WINHTTP_ADDREQ_FLAG_REPLACE 0x80000000
#define WINHTTP_IGNORE_REQUEST_TOTAL_LENGTH 0

// WinHttpQueryHeaders levels and modifiers.
#define WINHTTP_QUERY_MIME_VERSION 0
#define WINHTTP_QUERY_CONTENT_TYPE 1
#define WINHTTP_QUERY_CONTENT_LENGTH 5
#define WINHTTP_QUERY_DATE 9
#define WINHTTP_QUERY_LAST_MODIFIED 11
#define WINHTTP_QUERY_VERSION 18
#define WINHTTP_QUERY_STATUS_CODE 19
#define WINHTTP_QUERY_STATUS_TEXT 20
#define WINHTTP_QUERY_RAW_HEADERS 21
#define WINHTTP_QUERY_RAW_HEADERS_CRLF 22
#define WINHTTP_QUERY_CONNECTION 23
#define WINHTTP_QUERY_LOCATION 33
#define WINHTTP_QUERY_SERVER 37
#define WINHTTP_QUERY_SET_COOKIE 43
#define WINHTTP_QUERY_TRANSFER_ENCODING 63
#define WINHTTP_QUERY_CUSTOM 65535
#define WINHTTP_QUERY_FLAG_REQUEST_HEADERS 0x80000000
#define WINHTTP_QUERY_FLAG_NUMBER 0x20000000

// WinHttpCrackUrl flags.
#define ICU_ESCAPE 0x80000000
#define ICU_DECODE 0x10000000
#define ICU_REJECT_USERPWD 0x00004000

// WinHTTP error numbers (GetLastError after a failing call).
#define WINHTTP_ERROR_BASE 12000
#define ERROR_WINHTTP_OUT_OF_HANDLES 12001
#define ERROR_WINHTTP_TIMEOUT 12002
#define ERROR_WINHTTP_INTERNAL_ERROR 12004
#define ERROR_WINHTTP_INVALID_URL 12005
#define ERROR_WINHTTP_UNRECOGNIZED_SCHEME 12006
#define ERROR_WINHTTP_NAME_NOT_RESOLVED 12007
#define ERROR_WINHTTP_INVALID_OPTION 12009
#define ERROR_WINHTTP_OPTION_NOT_SETTABLE 12011
#define ERROR_WINHTTP_SHUTDOWN 12012
#define ERROR_WINHTTP_LOGIN_FAILURE 12015
#define ERROR_WINHTTP_OPERATION_CANCELLED 12017
#define ERROR_WINHTTP_INCORRECT_HANDLE_TYPE 12018
#define ERROR_WINHTTP_INCORRECT_HANDLE_STATE 12019
#define ERROR_WINHTTP_CANNOT_CONNECT 12029
#define ERROR_WINHTTP_CONNECTION_ERROR 12030
#define ERROR_WINHTTP_RESEND_REQUEST 12032
#define ERROR_WINHTTP_SECURE_CERT_DATE_INVALID 12037
#define ERROR_WINHTTP_SECURE_CERT_CN_INVALID 12038
#define ERROR_WINHTTP_SECURE_INVALID_CA 12045
#define ERROR_WINHTTP_SECURE_CERT_REV_FAILED 12057
#define ERROR_WINHTTP_CANNOT_CALL_BEFORE_OPEN 12100
#define ERROR_WINHTTP_CANNOT_CALL_BEFORE_SEND 12101
#define ERROR_WINHTTP_CANNOT_CALL_AFTER_SEND 12102
#define ERROR_WINHTTP_CANNOT_CALL_AFTER_OPEN 12103
#define ERROR_WINHTTP_HEADER_NOT_FOUND 12150
#define ERROR_WINHTTP_INVALID_SERVER_RESPONSE 12152
#define ERROR_WINHTTP_INVALID_HEADER 12153
#define ERROR_WINHTTP_INVALID_QUERY_REQUEST 12154
#define ERROR_WINHTTP_HEADER_ALREADY_EXISTS 12155
#define ERROR_WINHTTP_REDIRECT_FAILED 12156
#define ERROR_WINHTTP_SECURE_CHANNEL_ERROR 12157
#define ERROR_WINHTTP_SECURE_INVALID_CERT 12169
#define ERROR_WINHTTP_SECURE_CERT_REVOKED 12170
#define ERROR_WINHTTP_SECURE_FAILURE 12175
#define ERROR_WINHTTP_HEADER_SIZE_OVERFLOW 12182

struct URL_COMPONENTS {
  DWORD dwStructSize;
  LPWSTR lpszScheme;
  DWORD dwSchemeLength;
  INTERNET_SCHEME nScheme;
  LPWSTR lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;
  LPWSTR lpszUserName;
  DWORD dwUserNameLength;
  LPWSTR lpszPassword;
  DWORD dwPasswordLength;
  LPWSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPWSTR lpszExtraInfo;
  DWORD dwExtraInfoLength;
};
using URL_COMPONENTSW = URL_COMPONENTS;
using LPURL_COMPONENTS = URL_COMPONENTS*;

extern "C" {

W32API HINTERNET WinHttpOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxyName,
                             LPCWSTR proxyBypass, DWORD flags);
W32API HINTERNET WinHttpConnect(HINTERNET session, LPCWSTR serverName, INTERNET_PORT port,
                                DWORD reserved);
W32API HINTERNET WinHttpOpenRequest(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName,
                                    LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes,
                                    DWORD flags);
W32API BOOL WinHttpSetTimeouts(HINTERNET handle, int resolveTimeout, int connectTimeout,
                               int sendTimeout, int receiveTimeout);
// headers: lines "Name: value" separated by CR LF; length in characters or
// (DWORD)-1 for a zero-terminated text.
W32API BOOL WinHttpAddRequestHeaders(HINTERNET request, LPCWSTR headers, DWORD length,
                                     DWORD modifiers);
W32API BOOL WinHttpSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                               LPVOID optional, DWORD optionalLength, DWORD totalLength,
                               DWORD_PTR context);
W32API BOOL WinHttpWriteData(HINTERNET request, LPCVOID buffer, DWORD bytesToWrite,
                             LPDWORD bytesWritten);
W32API BOOL WinHttpReceiveResponse(HINTERNET request, LPVOID reserved);
W32API BOOL WinHttpQueryHeaders(HINTERNET request, DWORD infoLevel, LPCWSTR name, LPVOID buffer,
                                LPDWORD bufferLength, LPDWORD index);
W32API BOOL WinHttpQueryDataAvailable(HINTERNET request, LPDWORD bytesAvailable);
W32API BOOL WinHttpReadData(HINTERNET request, LPVOID buffer, DWORD bytesToRead,
                            LPDWORD bytesRead);
W32API BOOL WinHttpCloseHandle(HINTERNET handle);
W32API BOOL WinHttpCrackUrl(LPCWSTR url, DWORD urlLength, DWORD flags,
                            LPURL_COMPONENTS components);

}  // extern "C"
