/*
 * Turns on curl's certificate and host name checks, takes the CA file from W32_CA_FILE when set,
 * and returns the first failing code.
 */
#include <w32/tls_trust.h>

#include <curl/curl.h>

#include <cstdlib>

namespace w32 {

int ApplyTlsTrust(void* curlEasy) {
  CURL* e = static_cast<CURL*>(curlEasy);
  CURLcode rc = curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  if (rc == CURLE_OK) rc = curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  const char* caFile = std::getenv("W32_CA_FILE");
  if (rc == CURLE_OK && caFile && *caFile) rc = curl_easy_setopt(e, CURLOPT_CAINFO, caFile);
  return rc;
}

}  // namespace w32
