// Checks of a downloaded update before anything of it is staged or
// installed. The description is signed: its "signature" entry is an
// Ed25519 signature (base64) over "name=value\n" of every other "config"
// entry in document order, made with the key whose public half the client
// pins in VMconfig.xml as "updateKey" (base64 of the raw 32 bytes). The
// signed entries "version" and "sha256" bind the package to the
// description and refuse downgrades.
#pragma once

#include <string>

namespace update {

enum class UpdateCheck {
  kOk = 0,
  kNoKey,          // no usable pinned key
  kUnreadable,     // description missing or malformed
  kBadSignature,
  kNotNewer,       // version missing or not newer than the installed one
  kPackageDigest,  // package missing or its SHA-256 differs
  kMd5Mismatch,    // the integrity field disagrees with the package
};

const char* UpdateCheckText(UpdateCheck check);

// Lowercase hexadecimal digests of a file at a host path; empty when unreadable.
std::string Sha256OfFile(const std::string& hostPath);
std::string Md5OfFile(const std::string& hostPath);

// The signature check alone, over the description's text.
UpdateCheck VerifyDescriptionText(const std::string& xml, const std::string& publicKeyBase64);

// The whole check: signature with the pinned key, version newer than
// `installedVersion`, the package's SHA-256 and, when present, its MD5.
// Paths are host paths. `version`, when given, receives the signed version
// once the signature holds.
UpdateCheck VerifyUpdate(const std::string& descriptionPath, const std::string& packagePath,
                         const std::string& publicKeyBase64, const std::string& installedVersion,
                         std::string* version = nullptr);

// Base64 helpers for keys and signatures (standard alphabet, padded).
bool DecodeBase64(const std::string& text, std::string* bytes);
std::string EncodeBase64(const std::string& bytes);

}  // namespace update
