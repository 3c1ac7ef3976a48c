// Windows error numbers for libcurl outcomes. WinHTTP and WinINet share
// their numbers (12002 time-out, 12029 cannot connect ...) except for
// certificate failures, which WinHTTP folds into 12175.
#pragma once

#include <w32/types.h>

#include <curl/curl.h>

namespace w32::net {

enum class Api { WinHttp, WinInet };

struct CurlOutcome {
  CURLcode code = CURLE_OK;
  long sslVerifyResult = 0;    // OpenSSL X509 verification result
  bool afterRedirect = false;  // the failure came while following a redirect
};

DWORD WindowsErrorFor(const CurlOutcome& outcome, Api api);

// Numbers shared by both APIs.
constexpr DWORD kErrTimeout = 12002;
constexpr DWORD kErrInternal = 12004;
constexpr DWORD kErrInvalidUrl = 12005;
constexpr DWORD kErrUnrecognizedScheme = 12006;
constexpr DWORD kErrNameNotResolved = 12007;
constexpr DWORD kErrInvalidOption = 12009;
constexpr DWORD kErrBadOptionLength = 12010;
constexpr DWORD kErrIncorrectHandleType = 12018;
constexpr DWORD kErrIncorrectHandleState = 12019;
constexpr DWORD kErrCannotConnect = 12029;
constexpr DWORD kErrConnectionAborted = 12030;
constexpr DWORD kErrCertDateInvalid = 12037;
constexpr DWORD kErrCertCnInvalid = 12038;
constexpr DWORD kErrInvalidCa = 12045;
constexpr DWORD kErrHeaderNotFound = 12150;
constexpr DWORD kErrInvalidServerResponse = 12152;
constexpr DWORD kErrInvalidHeader = 12153;
constexpr DWORD kErrHeaderAlreadyExists = 12155;
constexpr DWORD kErrRedirectFailed = 12156;
constexpr DWORD kErrSecurityChannel = 12157;
constexpr DWORD kErrSecureInvalidCert = 12169;
constexpr DWORD kErrCertRevoked = 12170;
constexpr DWORD kErrSecureFailure = 12175;  // WinHTTP only

}  // namespace w32::net
