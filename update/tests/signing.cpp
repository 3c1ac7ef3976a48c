/*
 * Makes Ed25519 keys and signs update descriptions with them, so that tests can build packages the
 * update check accepts. MakeKeyPair keeps the private half raw, and SignedDescription turns it
 * back into an OpenSSL key on each call; the base64 public half is the form the check takes. The
 * file helpers work on host paths in binary mode, because tests compare digests and CRLF text byte
 * for byte.
 */
#include "signing.h"

#include "update_check.h"

#include <openssl/evp.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace update_test {

KeyPair MakeKeyPair() {
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!raw) throw std::runtime_error("keygen");
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(raw, EVP_PKEY_free);
  unsigned char priv[32], pub[32];
  // Each length goes in as the buffer size and comes back as the number of bytes written.
  size_t privLen = sizeof priv, pubLen = sizeof pub;
  EVP_PKEY_get_raw_private_key(pkey.get(), priv, &privLen);
  EVP_PKEY_get_raw_public_key(pkey.get(), pub, &pubLen);
  KeyPair pair;
  pair.privateRaw.assign(reinterpret_cast<char*>(priv), privLen);
  pair.publicBase64 = update::EncodeBase64(std::string(reinterpret_cast<char*>(pub), pubLen));
  return pair;
}

std::string SignedDescription(const Entries& entries, const KeyPair& key) {
  // Two texts grow side by side: `text` is what gets signed, `xml` is what gets stored. The entry
  // {"version", "2.1"} adds "version=2.1\n" to the first and a config element to the second, so
  // the order of entries is part of what the signature covers.
  std::string text, xml = "<?xml version=\"1.0\" ?>\n<UpdateInfo>\n";
  for (const auto& entry : entries) {
    text += entry.first + "=" + entry.second + "\n";
    xml += "  <config name=\"" + entry.first + "\">" + entry.second + "</config>\n";
  }
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                   reinterpret_cast<const unsigned char*>(key.privateRaw.data()),
                                   key.privateRaw.size()),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char sig[64];
  size_t sigLen = sizeof sig;
  // Ed25519 does its own hashing, so the digest stays null and the whole text is signed in one
  // call.
  EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get());
  EVP_DigestSign(ctx.get(), sig, &sigLen, reinterpret_cast<const unsigned char*>(text.data()),
                 text.size());
  // Added to the XML only after signing, since a signature cannot cover itself.
  xml += "  <config name=\"signature\">" +
         update::EncodeBase64(std::string(reinterpret_cast<char*>(sig), sigLen)) + "</config>\n";
  return xml + "</UpdateInfo>\n";
}

void WriteFile(const std::string& hostPath, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes can be read back once
  // the function returns.
  std::ofstream(hostPath, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0;
}

}  // namespace update_test
