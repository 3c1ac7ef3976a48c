// WinINet-shaped HTTP client of the platform layer, over libcurl.
//
// Synchronous HTTP and HTTPS only (INTERNET_SERVICE_HTTP); the version given
// to HttpOpenRequest ("HTTP/1.0" or "HTTP/1.1") is the one spoken.
// Certificates are always verified against the system's trust store.
// Redirects are followed unless INTERNET_FLAG_NO_AUTO_REDIRECT. Time-outs
// (InternetSetOption): CONNECT bounds the connection, SEND/RECEIVE bound
// each wait for the server; the DATA_ time-outs are kept but, as on Windows,
// do not apply to HTTP. 0 or 0xFFFFFFFF means no limit. Options set on a
// handle are inherited by the handles opened from it afterwards.
//
// The request head: the request line, Host, the caller's headers in the
// order added (the modifiers decide replacements), then User-Agent and, when
// a body is announced, Content-Length. Header texts with a bare CR or LF
// inside a line are refused (12153). Object names are sent as UTF-8 with
// blanks, controls, non-ASCII and "<>\^`{|} escaped as %XX.
//
// Only the wide (W) calls exist; the plain names map to them. Include either
// this header or <w32/winhttp.h> in one source file, as on Windows.
#pragma once

#ifdef W32_WINHTTP_H
#error "include either <w32/winhttp.h> or <w32/wininet.h> in one source file"
#endif
#define W32_WININET_H

#include <w32/types.h>

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using INTERNET_SCHEME = int;

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_SCHEME_UNKNOWN (-1)
#define INTERNET_SCHEME_HTTP 3
#define INTERNET_SCHEME_HTTPS 4

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3
#define INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY 4
#define INTERNET_FLAG_ASYNC 0x10000000

#define INTERNET_SERVICE_HTTP 3

// HttpOpenRequest flags (the cache and cookie flags are accepted; nothing
// is cached or kept between requests).
#define INTERNET_FLAG_RELOAD 0x80000000
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000
#define INTERNET_FLAG_DONT_CACHE INTERNET_FLAG_NO_CACHE_WRITE
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100
#define INTERNET_FLAG_SECURE 0x00800000
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000
#define INTERNET_FLAG_NO_COOKIES 0x00080000
#define INTERNET_FLAG_NO_AUTH 0x00040000
#define INTERNET_FLAG_NO_UI 0x00000200

#define HTTP_ADDREQ_INDEX_MASK 0x0000FFFF
#define HTTP_ADDREQ_FLAGS_MASK 0xFFFF0000
#define HTTP_ADDREQ_FLAG_ADD_IF_NEW 0x10000000
#define HTTP_ADDREQ_FLAG_ADD 0x20000000
#define HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA 0x40000000
#define HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON 0x01000000
#define HTTP_ADDREQ_FLAG_COALESCE HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA
#define HTTP_ADDREQ_FLAG_REPLACE 0x80000000

#define HTTP_QUERY_MIME_VERSION 0
#define HTTP_QUERY_CONTENT_TYPE 1
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_DATE 9
#define HTTP_QUERY_LAST_MODIFIED 11
#define HTTP_QUERY_VERSION 18
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_STATUS_TEXT 20
#define HTTP_QUERY_RAW_HEADERS 21
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_CONNECTION 23
#define HTTP_QUERY_LOCATION 33
#define HTTP_QUERY_SERVER 37
#define HTTP_QUERY_SET_COOKIE 43
#define HTTP_QUERY_TRANSFER_ENCODING 63
#define HTTP_QUERY_CUSTOM 65535
#define HTTP_QUERY_FLAG_REQUEST_HEADERS 0x80000000
#define HTTP_QUERY_FLAG_NUMBER 0x20000000

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_CONNECT_RETRIES 3
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_CONTROL_SEND_TIMEOUT INTERNET_OPTION_SEND_TIMEOUT
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT INTERNET_OPTION_RECEIVE_TIMEOUT
#define INTERNET_OPTION_DATA_SEND_TIMEOUT 7
#define INTERNET_OPTION_DATA_RECEIVE_TIMEOUT 8
// This layer's own option (Windows has none like it): a limit in
// milliseconds on a whole request, from sending it to the end of its
// response; 0, the default, sets none. The other time-outs limit each wait
// for progress, so a server that answers a little at a time would hold the
// caller for as long as it likes.
#define INTERNET_OPTION_W32_TOTAL_TIMEOUT 0x7F000001

#define ICU_ESCAPE 0x80000000
#define ICU_DECODE 0x10000000

// WinINet error numbers (GetLastError after a failing call).
#define INTERNET_ERROR_BASE 12000
#define ERROR_INTERNET_OUT_OF_HANDLES 12001
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_PROTOCOL_NOT_FOUND 12008
#define ERROR_INTERNET_INVALID_OPTION 12009
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010
#define ERROR_INTERNET_OPTION_NOT_SETTABLE 12011
#define ERROR_INTERNET_LOGIN_FAILURE 12015
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038
#define ERROR_INTERNET_INVALID_CA 12045
#define ERROR_INTERNET_SEC_CERT_ERRORS 12055
#define ERROR_INTERNET_SEC_CERT_REV_FAILED 12057
#define ERROR_HTTP_HEADER_NOT_FOUND 12150
#define ERROR_HTTP_DOWNLEVEL_SERVER 12151
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152
#define ERROR_HTTP_INVALID_HEADER 12153
#define ERROR_HTTP_INVALID_QUERY_REQUEST 12154
#define ERROR_HTTP_HEADER_ALREADY_EXISTS 12155
#define ERROR_HTTP_REDIRECT_FAILED 12156
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157
#define ERROR_INTERNET_SEC_INVALID_CERT 12169
#define ERROR_INTERNET_SEC_CERT_REVOKED 12170

#define HTTP_VERSIONW L"HTTP/1.0"

struct URL_COMPONENTSW {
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
using URL_COMPONENTS = URL_COMPONENTSW;
using LPURL_COMPONENTSW = URL_COMPONENTSW*;
using LPURL_COMPONENTS = URL_COMPONENTSW*;

struct INTERNET_BUFFERSW {
  DWORD dwStructSize;
  INTERNET_BUFFERSW* Next;
  LPCWSTR lpcszHeader;
  DWORD dwHeadersLength;
  DWORD dwHeadersTotal;
  LPVOID lpvBuffer;
  DWORD dwBufferLength;
  DWORD dwBufferTotal;
  DWORD dwOffsetLow;
  DWORD dwOffsetHigh;
};
using INTERNET_BUFFERS = INTERNET_BUFFERSW;
using LPINTERNET_BUFFERSW = INTERNET_BUFFERSW*;
using LPINTERNET_BUFFERS = INTERNET_BUFFERSW*;

extern "C" {

W32API HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy,
                               LPCWSTR proxyBypass, DWORD flags);
W32API HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName,
                                  INTERNET_PORT serverPort, LPCWSTR userName, LPCWSTR password,
                                  DWORD service, DWORD flags, DWORD_PTR context);
W32API HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName,
                                  LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes,
                                  DWORD flags, DWORD_PTR context);
W32API BOOL HttpAddRequestHeadersW(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                                   DWORD modifiers);
// Sends the request with `optional` as its whole body and waits for the
// response headers.
W32API BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                             LPVOID optional, DWORD optionalLength);
// Starts a request whose body (buffersIn->dwBufferTotal bytes) follows by
// InternetWriteFile; HttpEndRequest then waits for the response headers.
W32API BOOL HttpSendRequestExW(HINTERNET request, LPINTERNET_BUFFERSW buffersIn,
                               LPINTERNET_BUFFERSW buffersOut, DWORD flags, DWORD_PTR context);
W32API BOOL InternetWriteFile(HINTERNET file, LPCVOID buffer, DWORD bytesToWrite,
                              LPDWORD bytesWritten);
W32API BOOL HttpEndRequestW(HINTERNET request, LPINTERNET_BUFFERSW buffersOut, DWORD flags,
                            DWORD_PTR context);
// Buffer lengths in bytes; HTTP_QUERY_CUSTOM reads the header name from the
// buffer.
W32API BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer,
                           LPDWORD bufferLength, LPDWORD index);
W32API BOOL InternetQueryDataAvailable(HINTERNET file, LPDWORD bytesAvailable, DWORD flags,
                                       DWORD_PTR context);
// Blocks until bytesToRead bytes arrived or the response ended (0 read).
W32API BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead,
                             LPDWORD bytesRead);
W32API BOOL InternetCloseHandle(HINTERNET handle);
W32API BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
W32API BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer,
                                 LPDWORD length);
W32API BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags,
                              LPURL_COMPONENTSW components);

}  // extern "C"

#define InternetOpen InternetOpenW
#define InternetConnect InternetConnectW
#define HttpOpenRequest HttpOpenRequestW
#define HttpAddRequestHeaders HttpAddRequestHeadersW
#define HttpSendRequest HttpSendRequestW
#define HttpSendRequestEx HttpSendRequestExW
#define HttpEndRequest HttpEndRequestW
#define HttpQueryInfo HttpQueryInfoW
#define InternetSetOption InternetSetOptionW
#define InternetQueryOption InternetQueryOptionW
#define InternetCrackUrl InternetCrackUrlW
#define HTTP_VERSION HTTP_VERSIONW
