// libcurl results to the numbers WinHTTP and WinINet report.
#include "internet_error.h"

#include <w32/error.h>

#include <openssl/x509_vfy.h>

namespace w32::net {
namespace {

// WinINet tells the certificate faults apart; WinHTTP's synchronous calls
// report them all as a secure failure.
DWORD CertificateError(long verify, Api api) {
  if (api == Api::WinHttp) return kErrSecureFailure;
  switch (verify) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED: return kErrCertDateInvalid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return kErrCertCnInvalid;
    case X509_V_ERR_CERT_REVOKED: return kErrCertRevoked;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED: return kErrInvalidCa;
    default: return kErrSecureInvalidCert;
  }
}

}  // namespace

DWORD WindowsErrorFor(const CurlOutcome& outcome, Api api) {
  switch (outcome.code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_OPERATION_TIMEDOUT: return kErrTimeout;
    case CURLE_URL_MALFORMAT: return kErrInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kErrNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kErrCannotConnect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return kErrConnectionAborted;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return kErrInvalidServerResponse;
    // The URL we hand libcurl is always http or https, so an unsupported
    // protocol is either a redirect elsewhere or an HTTP/0.9 reply.
    case CURLE_UNSUPPORTED_PROTOCOL:
      return outcome.afterRedirect ? kErrRedirectFailed : kErrInvalidServerResponse;
    case CURLE_TOO_MANY_REDIRECTS: return kErrRedirectFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
      return CertificateError(outcome.sslVerifyResult, api);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return api == Api::WinHttp ? kErrSecureFailure : kErrSecurityChannel;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_LOGIN_DENIED: return 12015;  // login failure
    case CURLE_ABORTED_BY_CALLBACK: return 12017;  // operation cancelled
    default: return kErrInternal;
  }
}

}  // namespace w32::net
