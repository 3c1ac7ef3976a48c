// A TLS server context with a fresh self-signed certificate (EC P-256,
// CN=localhost), made in memory for one test server.
#pragma once

#include <openssl/ssl.h>

namespace ck_sim {

// Null when OpenSSL cannot make one.
SSL_CTX* NewSelfSignedServerContext();

}  // namespace ck_sim
