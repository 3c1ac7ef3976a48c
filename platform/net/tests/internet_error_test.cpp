// libcurl results and the Windows numbers they become.
#include "internet_error.h"

#include <gtest/gtest.h>

#include <openssl/x509_vfy.h>

namespace {

using w32::net::Api;
using w32::net::CurlOutcome;
using w32::net::WindowsErrorFor;

// Runs a table of libcurl outcomes through WindowsErrorFor twice, once for each API, and compares
// the answers with fixed numbers. A CURLcode alone doesn't settle the answer, so each row also
// carries a certificate verify result and a redirect flag.
TEST(InternetError, CurlResultsMapToWindowsNumbers) {
  struct {
    CURLcode code;
    long verify;
    // Splits one code in two: CURLE_UNSUPPORTED_PROTOCOL gives 12152 without a redirect and 12156
    // after one.
    bool redirect;
    DWORD winhttp;
    // Differs from winhttp only in the certificate and TLS rows, where WinHttp gives 12175
    // throughout and WinInet follows the verify result, such as 12037 for an expired certificate.
    DWORD wininet;
  } cases[] = {
      {CURLE_OK, 0, false, 0, 0},
      {CURLE_OPERATION_TIMEDOUT, 0, false, 12002, 12002},
      {CURLE_URL_MALFORMAT, 0, false, 12005, 12005},
      {CURLE_COULDNT_RESOLVE_HOST, 0, false, 12007, 12007},
      {CURLE_COULDNT_CONNECT, 0, false, 12029, 12029},
      {CURLE_RECV_ERROR, 0, false, 12030, 12030},
      {CURLE_PARTIAL_FILE, 0, false, 12030, 12030},
      {CURLE_GOT_NOTHING, 0, false, 12152, 12152},
      {CURLE_WEIRD_SERVER_REPLY, 0, false, 12152, 12152},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, false, 12152, 12152},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, true, 12156, 12156},
      {CURLE_TOO_MANY_REDIRECTS, 0, true, 12156, 12156},
      {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, false, 12175, 12045},
      {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_HAS_EXPIRED, false, 12175, 12037},
      {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_HOSTNAME_MISMATCH, false, 12175, 12038},
      {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_REVOKED, false, 12175, 12170},
      {CURLE_SSL_CONNECT_ERROR, 0, false, 12175, 12157},
      {CURLE_OUT_OF_MEMORY, 0, false, 8, 8},
      {CURLE_FAILED_INIT, 0, false, 12004, 12004},
  };
  for (auto& c : cases) {
    CurlOutcome o{c.code, c.verify, c.redirect};
    EXPECT_EQ(WindowsErrorFor(o, Api::WinHttp), c.winhttp) << c.code << " " << c.verify;
    EXPECT_EQ(WindowsErrorFor(o, Api::WinInet), c.wininet) << c.code << " " << c.verify;
  }
}

}  // namespace
