/*
 * Decides whether a downloaded description and package may be used. VerifyUpdate reads the
 * description, has VerifyDescriptionText check its Ed25519 signature, and only then takes the
 * version and digests from the entries to compare them with the installed version and the package
 * file. The first check that fails gives the result. The signed text is rebuilt from the parsed
 * entries, so ParseEntries determines what the signature covers.
 */
#include "update_check.h"

#include "version_compare.h"

#include <openssl/evp.h>
#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace update {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Collects the "config" children of the root in document order, duplicates included, because the
// signed text depends on both. An element without a name is skipped, and one without text gets an
// empty value.
bool ParseEntries(const std::string& xml, Entries* entries) {
  TiXmlDocument doc;
  doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (doc.Error()) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Value(), "UpdateInfo") != 0) return false;
  for (TiXmlElement* e = root->FirstChildElement("config"); e; e = e->NextSiblingElement("config")) {
    const char* name = e->Attribute("name");
    if (!name) continue;
    entries->emplace_back(name, e->GetText() ? e->GetText() : "");
  }
  return true;
}

// The first value of `key`; empty when absent.
std::string Find(const Entries& entries, const char* key) {
  for (const auto& entry : entries)
    if (entry.first == key) return entry.second;
  return {};
}

std::string DigestOfFile(const std::string& hostPath, const EVP_MD* md) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read usually comes up short and puts the stream in a failed state, yet its bytes
    // still count: a file of 70000 bytes is hashed as 65536 and then 4464.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::string Lower(std::string text) {
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ReadWhole(const std::string& hostPath, std::string* text) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

const char* UpdateCheckText(UpdateCheck check) {
  switch (check) {
    case UpdateCheck::kOk: return "ok";
    case UpdateCheck::kNoKey: return "no update key";
    case UpdateCheck::kUnreadable: return "description unreadable";
    case UpdateCheck::kBadSignature: return "bad signature";
    case UpdateCheck::kNotNewer: return "version not newer";
    case UpdateCheck::kPackageDigest: return "package digest differs";
    case UpdateCheck::kMd5Mismatch: return "package md5 differs";
  }
  return "unknown";
}

std::string Sha256OfFile(const std::string& hostPath) { return DigestOfFile(hostPath, EVP_sha256()); }
std::string Md5OfFile(const std::string& hostPath) { return DigestOfFile(hostPath, EVP_md5()); }

bool DecodeBase64(const std::string& text, std::string* bytes) {
  std::string clean;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  // Blanks and line ends are dropped first, so a wrapped key or signature still decodes. The
  // length test also guarantees the two characters looked at for padding below.
  if (clean.empty() || clean.size() % 4 != 0) return false;
  std::vector<unsigned char> out(clean.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                          static_cast<int>(clean.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes, which must come off again. A 32-byte key is 44
  // characters with one "=": 33 decoded bytes less 1. A 64-byte signature is 88 characters with
  // two: 66 less 2.
  size_t pad = 0;
  if (clean[clean.size() - 1] == '=') ++pad;
  if (clean[clean.size() - 2] == '=') ++pad;
  bytes->assign(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n) - pad);
  return true;
}

std::string EncodeBase64(const std::string& bytes) {
  // Four characters for every started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends: 32 bytes need 44 + 1, and n is then 44.
  std::vector<unsigned char> out((bytes.size() + 2) / 3 * 4 + 1);
  int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

UpdateCheck VerifyDescriptionText(const std::string& xml, const std::string& publicKeyBase64) {
  std::string key;
  if (!DecodeBase64(publicKeyBase64, &key) || key.size() != 32) return UpdateCheck::kNoKey;
  Entries entries;
  if (!ParseEntries(xml, &entries)) return UpdateCheck::kUnreadable;
  std::string signature;
  std::string signedText;
  bool haveSignature = false;
  for (const auto& entry : entries) {
    if (entry.first == "signature") {
      if (haveSignature) return UpdateCheck::kBadSignature;  // one signature only
      haveSignature = true;
      if (!DecodeBase64(entry.second, &signature)) return UpdateCheck::kBadSignature;
    } else {
      // A version entry of 3.3 adds "version=3.3" and a line feed. The signer must build exactly
      // the same bytes, so a change to this form invalidates existing signatures.
      signedText += entry.first + "=" + entry.second + "\n";
    }
  }
  if (!haveSignature || signature.size() != 64) return UpdateCheck::kBadSignature;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(key.data()), key.size()),
      EVP_PKEY_free);
  if (!pkey) return UpdateCheck::kNoKey;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // No digest is named because Ed25519 does its own hashing; it also takes the message in one
  // call, which is why EVP_DigestVerify is used without updates.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return UpdateCheck::kBadSignature;
  int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(signedText.data()),
                            signedText.size());
  // The call can return 0 or a negative value on failure, so only 1 is accepted.
  return ok == 1 ? UpdateCheck::kOk : UpdateCheck::kBadSignature;
}

UpdateCheck VerifyUpdate(const std::string& descriptionPath, const std::string& packagePath,
                         const std::string& publicKeyBase64, const std::string& installedVersion,
                         std::string* version) {
  std::string xml;
  if (!ReadWhole(descriptionPath, &xml)) return UpdateCheck::kUnreadable;
  UpdateCheck check = VerifyDescriptionText(xml, publicKeyBase64);
  if (check != UpdateCheck::kOk) return check;
  Entries entries;
  // The result needs no test, as VerifyDescriptionText has already parsed this same text.
  ParseEntries(xml, &entries);
  // Set before the version comparison, so a caller also learns the version of an update refused as
  // not newer.
  if (version) *version = Find(entries, "version");
  if (!IsNewerVersion(Find(entries, "version"), installedVersion)) return UpdateCheck::kNotNewer;
  std::string sha = Sha256OfFile(packagePath);
  // The test for empty keeps an unreadable package from matching a description without a "sha256"
  // entry, where both sides would be empty strings.
  if (sha.empty() || sha != Lower(Find(entries, "sha256"))) return UpdateCheck::kPackageDigest;
  std::string md5 = Find(entries, "md5");
  if (!md5.empty() && Lower(md5) != Md5OfFile(packagePath)) return UpdateCheck::kMd5Mismatch;
  return UpdateCheck::kOk;
}

}  // namespace update
