// Server identities for the HTTPS test server: self-signed, or issued by a test CA.
#include "tls_identity.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace ck_sim {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// The context hands OpenSSL both certificates because some values are computed from them: "hash"
// digests the public key of `cert`, and "keyid" copies the key identifier already present in
// `issuer`.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  // X509_add_ext stores a copy, so `ext` is freed here whether or not the add succeeds.
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Fills in all but the issuer name, the extensions and the signature, which the caller adds in
// that order. Version 2 is X.509 v3, since the field counts from zero. Validity starts an hour
// back, so a client whose clock runs slightly behind still accepts it.
Cert NewCert(EVP_PKEY* key, const char* cn, long serial) {
  Cert cert(X509_new(), &X509_free);
  if (!cert) return cert;
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  return cert;
}

// The context takes its own references to both objects, so callers may drop theirs. Setting the
// certificate first lets OpenSSL refuse a key that does not match it.
SSL_CTX* ContextFor(X509* cert, EVP_PKEY* key) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  if (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

SSL_CTX* NewSelfSignedServerContext() {
  Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  if (!key) return nullptr;
  Cert cert = NewCert(key.get(), "localhost", 1);
  if (!cert) return nullptr;
  X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
  if (!X509_sign(cert.get(), key.get(), EVP_sha256())) return nullptr;
  return ContextFor(cert.get(), key.get());
}

SSL_CTX* NewCaIssuedServerContext(const std::string& caFile) {
  Key caKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  if (!caKey || !key) return nullptr;
  Cert ca = NewCert(caKey.get(), "ck test CA", 1);
  Cert cert = NewCert(key.get(), "localhost", 2);
  if (!ca || !cert) return nullptr;
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  // The leaf names the CA's subject as its issuer, which is how a client finds the CA in `caFile`.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get()));
  // The CA's key identifier has to be added before the leaf's "keyid", which reads it.
  if (!AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      !AddExtension(cert.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !AddExtension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(cert.get(), ca.get(), NID_authority_key_identifier, "keyid"))
    return nullptr;
  // Signing comes last because the signature covers the names and extensions. Both use `caKey`,
  // which is gone after return.
  if (!X509_sign(ca.get(), caKey.get(), EVP_sha256()) ||
      !X509_sign(cert.get(), caKey.get(), EVP_sha256()))
    return nullptr;
  std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(caFile.c_str(), "w"), &std::fclose);
  if (!out || PEM_write_X509(out.get(), ca.get()) != 1) return nullptr;
  // Closing flushes the PEM text, so clients can read the file once the function returns.
  out.reset();
  return ContextFor(cert.get(), key.get());
}

}  // namespace ck_sim
