/*
 * Streams bytes through one OpenSSL context that is set up again after each digest, so an object
 * can hash several messages in turn. If the context could not be allocated, updates are ignored
 * and Finish returns an empty vector.
 */
#include "sha256_digester.h"

namespace pdftool {

Sha256Digester::Sha256Digester() : context_(EVP_MD_CTX_new()) {
  if (context_ != nullptr) EVP_DigestInit_ex(context_, EVP_sha256(), nullptr);
}

Sha256Digester::~Sha256Digester() { EVP_MD_CTX_free(context_); }

void Sha256Digester::Update(const unsigned char* data, std::size_t length) {
  if (context_ != nullptr && data != nullptr && length > 0) EVP_DigestUpdate(context_, data, length);
}

std::vector<unsigned char> Sha256Digester::Finish() {
  std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (context_ == nullptr || EVP_DigestFinal_ex(context_, digest.data(), &size) != 1) return {};
  digest.resize(size);
  // A finalised context takes no more data until initialised again.
  EVP_DigestInit_ex(context_, EVP_sha256(), nullptr);
  return digest;
}

}  // namespace pdftool
