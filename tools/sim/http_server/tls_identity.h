// A TLS server context with a fresh self-signed certificate (EC P-256,
// CN=localhost), made in memory for one test server.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace ck_sim {

// Null when OpenSSL cannot make one.
SSL_CTX* NewSelfSignedServerContext();

// A context whose certificate (for 127.0.0.1 and localhost) is issued by a
// fresh test CA; the CA's certificate is written to `caFile` in PEM form, for
// clients to trust. Null on failure.
SSL_CTX* NewCaIssuedServerContext(const std::string& caFile);

}  // namespace ck_sim
