// The digester of kind 1: SHA-256 through OpenSSL.
#pragma once

#include <openssl/evp.h>

#include "pdftool.h"

namespace pdftool {

// Owns its OpenSSL context from construction to destruction. Copying is disabled because two
// objects holding the same pointer would both free it.
class Sha256Digester : public Digester {
 public:
  Sha256Digester();
  ~Sha256Digester() override;
  Sha256Digester(const Sha256Digester&) = delete;
  Sha256Digester& operator=(const Sha256Digester&) = delete;

  void Update(const unsigned char* data, std::size_t length) override;
  std::vector<unsigned char> Finish() override;

 private:
  EVP_MD_CTX* context_;
};

}  // namespace pdftool
